// The settings store's tests' fixture: a settings file of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "model/modRegistry.h"

// Every test works on a settings file of its own.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = qgetenv("KELVORA_SETTINGS");
    path_ = dir_.filePath(QStringLiteral("sub/Kelvora.ini"));
    qputenv("KELVORA_SETTINGS", path_.toLocal8Bit());
    ResetSettingsLocale();
    SetSettingsLocale(QLocale::c());
  }
  void TearDown() override {
    // Everything handed to the worker reaches the file before the folder goes.
    FlushSettings();
    ResetSettingsLocale();
    qputenv("KELVORA_SETTINGS", saved_);
  }
  QString FileText() {
    FlushSettings();
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
  }
  // Replaces the file as another process would.
  void WriteFileBehindOurBack(const QByteArray& text) {
    QFile f(path_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  }

  QTemporaryDir dir_;
  QString path_;
  QByteArray saved_;
};

inline const QString kConfig = QStringLiteral("Config");
