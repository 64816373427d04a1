// A full disk under the temporary folder, for tests of what the component does when a copy
// cannot be written whole. The test programs that link this interpose `write` for the whole
// process: while a limit is set, no file inside the temporary folder ($TMPDIR, or /tmp) grows
// past that many bytes. A write that would pass the limit writes what fits and the next one
// fails with ENOSPC, as a full disk answers; writes anywhere else (the console, a fuzzer's
// crash files, the tests' own songs) are left alone.
//
//   LimitTemporaryFileSize(10);   // a copy of 1000 bytes keeps its first 10, then fails
//   ... stage a member ...
//   LimitTemporaryFileSize(-1);   // files grow freely again
#pragma once

// Sets the limit in bytes; a negative value lifts it (the default). The temporary folder is
// the one $TMPDIR names at this call. Set it while no other thread writes.
void LimitTemporaryFileSize(long long bytes);
