#include "app/app.h"

int main() {
    return WinMain(GetModuleHandleA(nullptr), nullptr, "", SW_SHOWDEFAULT);
}
