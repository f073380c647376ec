// The bandwidth floor of the file benchmarks: a plain read of a file's
// bytes from the page cache, best of a few runs.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

inline double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// A plain read() of the file's first `size` bytes into `data`: the floor the
// file benchmarks time their paths against.
inline void ReadWhole(const QString& path, void* data, std::size_t size) {
  char* out = static_cast<char*>(data);
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
  std::size_t done = 0;
  while (fd >= 0 && done < size) {
    const ssize_t r = ::read(fd, out + done, size - done);
    if (r <= 0) break;
    done += static_cast<std::size_t>(r);
  }
  if (fd >= 0) ::close(fd);
  benchmark::DoNotOptimize(out);
}

// Seconds of a plain read of `bytes` bytes at `offset` of the file.
inline double ReadFloor(const QString& path, std::int64_t offset, std::int64_t bytes, int runs = 3) {
  std::vector<char> buf(static_cast<std::size_t>(bytes));
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    std::int64_t done = 0;
    while (done < bytes) {
      const ssize_t r = ::pread(fd, buf.data() + done, static_cast<std::size_t>(bytes - done), offset + done);
      if (r <= 0) break;
      done += r;
    }
    ::close(fd);
    benchmark::DoNotOptimize(buf.data());
    best = std::min(best, Seconds(t0, std::chrono::steady_clock::now()));
  }
  return best;
}
