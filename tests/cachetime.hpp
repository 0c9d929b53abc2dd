// A cache beside a model text made newer than the text, for the tests, the
// fuzz targets and the benchmarks that need it to serve.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

namespace borx::test {

// Dates the cache a second after the text's newest time (its modification
// or change time, whichever is later), so that it serves: a change time
// cannot be set back, and two writes in a row may share a time stamp.
// False when either file cannot be reached.
inline bool DateCacheAfterText(const std::string& text, const std::string& cache) {
  struct stat st {};
  if (::stat(text.c_str(), &st) != 0) return false;
  // A second on, the nanoseconds do not matter.
  struct timespec newest = st.st_ctim.tv_sec >= st.st_mtim.tv_sec ? st.st_ctim : st.st_mtim;
  newest.tv_sec += 1;
  const struct timespec times[2] = {newest, newest};
  return ::utimensat(AT_FDCWD, cache.c_str(), times, 0) == 0;
}

}  // namespace borx::test
