// The general settings' tests' set-up: every test on a settings store of
// its own (a file in a private folder), the numbers in the C locale, the
// constant tables and the commands built.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QTemporaryDir>

#include "core/modCommands.h"
#include "core/modSettingsFile.h"
#include "model/modRegistry.h"
#include "model/modTables.h"

namespace configtest {

inline const QString kConfig = QStringLiteral("Config");
inline const QString kChannel = QStringLiteral("Channel");

inline QString Str(const char* s) { return QString::fromUtf8(s); }

inline void Put(const char* section, const QString& key, const char* text) {
  SaveSetting(Str(section), key, Str(text));
}
inline void Put(const char* section, const char* key, const char* text) { Put(section, Str(key), text); }

// Every test on a store of its own, with the constant tables built.
class Config : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = qgetenv("KELVORA_SETTINGS");
    qputenv("KELVORA_SETTINGS", dir_.filePath(QStringLiteral("Kelvora.ini")).toLocal8Bit());
    SetSettingsLocale(QLocale::c());
    InitTables();
    CreateCommands();
  }
  void TearDown() override {
    FlushSettings();  // the store's file is whole before its folder goes
    ResetSettingsLocale();
    qputenv("KELVORA_SETTINGS", saved_);
  }

  QTemporaryDir dir_;
  QByteArray saved_;
};

}  // namespace configtest
