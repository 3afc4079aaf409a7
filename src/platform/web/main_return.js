// SPDX-License-Identifier: Zlib
// Ends the run when main returns. Under Asyncify main's first call returns as soon as the
// program first waits, and its real return comes later, at the end of a rewind that nothing
// follows with an exit: exit then, with the status main returned, so the runtime's exit
// handlers run and the page learns the status.
addOnPostRun(() => {
  if (Asyncify.currData) {
    Asyncify.whenDone().then(status => {
      try {
        exit(status);
      } catch (thrown) {
        // exit ends by throwing the status, which is no error.
        handleException(thrown);
      }
    });
  }
});
