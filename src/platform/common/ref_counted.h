// SPDX-License-Identifier: Zlib
#pragma once

// The one reference count every object of the layer carries: creation hands out the first
// reference, and the Release that gives back the last one deletes the object.

#include "platform/types.h"

template <typename Interface>
class RefCounted : public Interface {
  public:
    ULONG AddRef() final { return ++references_; }
    ULONG Release() final {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

  protected:
    RefCounted() = default;
    virtual ~RefCounted() = default;

  private:
    ULONG references_ = 1;
};
