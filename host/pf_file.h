// Opening the files the program reads. Only a regular file is opened: a FIFO
// would block the open (and every read) until something writes to it, and a
// device can feed data without end, so both are refused before anything is
// read, as a folder is.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Flushes standard output and returns the exit status of a run whose only
// work was to write there (--help, --version): 0, or 1 when the text could
// not be written (a full disk), said in one line on standard error.
int pf_FinishOutput(const char* program);

// Opens `path` for reading with `mode` ("r" or "rb"), or returns null with the
// reason in pf_OpenFailure(): "cannot open: <system error>" (a folder gives
// "cannot open: Is a directory") or "not a regular file".
std::FILE* pf_OpenFile(const char* path, const char* mode);
// Why the last pf_OpenFile or pf_CreateFile failed.
const char* pf_OpenFailure();

// True when both names lead to one existing file.
bool pf_SameFile(const char* a, const char* b);

// Makes `path` anew (or empties it) for writing and returns its descriptor,
// or -1 with the reason in pf_OpenFailure(): the system's error, or "a FIFO
// that nothing reads from", which fails at once instead of waiting for a
// reader. Writes to the descriptor block as usual. With `exclusive` an
// existing file is never opened (the error is then "File exists"); a file
// made is given `perms` less the umask.
int pf_CreateFile(const char* path, bool exclusive = false, unsigned perms = 0666);

// Writes all `n` bytes to `fd`, again after a signal and after a short write.
// Returns 0, or the system's error (ENOSPC when the file takes no more bytes).
int pf_WriteAll(int fd, const void* bytes, std::size_t n);

// A file the system opens by its own name that the platform gives it
// another: after pf_SetFileAlias("QUARVEL.MAP", path), pf_FileAlias of that
// name is `path` (the name itself when it has no alias).
void pf_SetFileAlias(const char* name, const std::string& path);
const char* pf_FileAlias(const char* name);
