// The program's side of the wait for a key in the browser build, linked in
// with --js-library: the key read sleeps (Asyncify) on a promise of the page's
// (web/page.js) that the next keystroke resolves, so no timer runs while the
// program waits. The program resumes as a user callback of the page's, which
// lets the runtime end when main returns after the last key.
mergeInto(LibraryManager.library, {
  web_waitkey__deps: ["$callUserCallback"],
  web_waitkey: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      var tc = Module["tilecast"];
      if (!tc) {
        wakeUp();
        return;
      }
      {{{ runtimeKeepalivePush() }}}
      tc.waitkey().then(function () {
        {{{ runtimeKeepalivePop() }}}
        callUserCallback(wakeUp);
      });
    });
  },
});
