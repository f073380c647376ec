// Benchmarks never touch the user's own files: a sandbox points the
// settings file, the log folder and the desktop's data folder at a
// temporary folder for the whole run, whatever the environment said.
//
//   int main(int argc, char** argv) {
//     BenchSandbox sandbox;   // first, before anything reads them
//     ...
#pragma once

#include <QByteArray>
#include <QTemporaryDir>

class BenchSandbox {
 public:
  BenchSandbox() {
    qputenv("KELVORA_SETTINGS", dir_.filePath(QStringLiteral("Kelvora.ini")).toLocal8Bit());
    qputenv("KELVORA_LOG_DIR", dir_.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", dir_.filePath(QStringLiteral("xdg-data")).toLocal8Bit());
    // The user's documents folder (the default data folder is made there).
    qputenv("XDG_CONFIG_HOME", dir_.filePath(QStringLiteral("xdg-config")).toLocal8Bit());
    qputenv("HOME", dir_.path().toLocal8Bit());
  }
  BenchSandbox(const BenchSandbox&) = delete;
  BenchSandbox& operator=(const BenchSandbox&) = delete;

  QString Path() const { return dir_.path(); }

 private:
  QTemporaryDir dir_;
};
