// SPDX-License-Identifier: Zlib
// The page's address as the program's command line, read before the program starts: each key
// of the query is the desktop option of that name, with its value after '=' when the query
// gives one (?invert-mouse&frames=600 is "--invert-mouse --frames=600"), and the program's own
// parser takes them as it takes the desktop's, refusing what it refuses. ?replay=URL fetches
// the journal at URL (relative to the page) into the program's files first and replays that.
// Options that name the desktop's files and folders mean nothing in a page and are refused
// here; keys the page reads for itself are left to it. A refusal, here or by the parser, is
// shown on the page (vantorelPage.showRefusal) and the program does not run.
(() => {
  'use strict';
  const JOURNAL_FILE = '/replay.vtj';
  const DESKTOP_ONLY = new Set(['data-dir', 'record', 'screenshot']);
  // Written for the optimiser of this emscripten, which reads no optional chaining, no '??'
  // and no destructuring in a loop.
  const page = window.vantorelPage || {};
  const PAGE_KEYS = new Set(page.ownQueryKeys || []);

  const refuse = text => {
    if (page.showRefusal) page.showRefusal(text);
    console.error(`vantorel: ${text}`);
  };

  const toArguments = query => {
    const words = [];
    for (const entry of query) {
      const key = entry[0];
      const value = entry[1];
      if (PAGE_KEYS.has(key)) continue;
      if (DESKTOP_ONLY.has(key)) return { problem: `option '${key}' is for the desktop only` };
      if (key === 'replay' && value !== '') {
        words.push(`--replay=${JOURNAL_FILE}`);
        continue;
      }
      words.push(value === '' ? `--${key}` : `--${key}=${value}`);
    }
    return { words };
  };

  // The journal is in the program's files before main runs, or the program does not start.
  const fetchJournal = url => {
    addRunDependency('journal');
    fetch(url)
      .then(response => {
        if (!response.ok) throw new Error(`${response.status} ${response.statusText}`.trim());
        return response.arrayBuffer();
      })
      .then(bytes => {
        FS.writeFile(JOURNAL_FILE, new Uint8Array(bytes));
        removeRunDependency('journal');
      })
      .catch(error => refuse(`cannot fetch the journal '${url}': ${error.message}`));
  };

  const query = new URLSearchParams(window.location.search);
  const line = toArguments(query);
  if (line.problem) {
    refuse(line.problem);
    Module.preRun = [].concat(Module.preRun || [], () => addRunDependency('refused'));
    return;
  }
  Module.arguments = line.words;
  const journal = query.get('replay');
  if (journal) {
    Module.preRun = [].concat(Module.preRun || [], () => fetchJournal(journal));
  }
})();
