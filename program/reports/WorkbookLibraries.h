// The archive and workbook writers' libraries (libzip, libxlsxwriter),
// loaded by name on the first report rather than with the program.
#pragma once

#include <QString>

#include <xlsxwriter.h>
#include <zip.h>

namespace workbook {

// clang-format off
#define KELVORA_ZIP_FUNCTIONS(X) \
  X(zip_close) \
  X(zip_dir_add) \
  X(zip_discard) \
  X(zip_error_fini) \
  X(zip_error_init) \
  X(zip_error_set) \
  X(zip_error_to_data) \
  X(zip_fclose) \
  X(zip_file_add) \
  X(zip_file_replace) \
  X(zip_fopen_index) \
  X(zip_fread) \
  X(zip_get_num_entries) \
  X(zip_name_locate) \
  X(zip_open) \
  X(zip_open_from_source) \
  X(zip_set_file_compression) \
  X(zip_source_buffer) \
  X(zip_source_buffer_create) \
  X(zip_source_free) \
  X(zip_source_function) \
  X(zip_source_make_command_bitmap) \
  X(zip_stat_index) \
  X(zip_stat_init) \
  X(zip_strerror)
#define KELVORA_XLSX_FUNCTIONS(X) \
  X(format_set_num_format) \
  X(lxw_strerror) \
  X(workbook_add_format) \
  X(workbook_add_worksheet) \
  X(workbook_close) \
  X(workbook_new_opt) \
  X(worksheet_set_column) \
  X(worksheet_write_blank) \
  X(worksheet_write_number) \
  X(worksheet_write_string)
// clang-format on

// The functions the workbook's files call, under their own names.
struct Libraries {
#define KELVORA_MEMBER(name) decltype(&::name) name = nullptr;
  KELVORA_ZIP_FUNCTIONS(KELVORA_MEMBER)
  KELVORA_XLSX_FUNCTIONS(KELVORA_MEMBER)
#undef KELVORA_MEMBER
  QString failure;  // why they could not be loaded; empty once they are
};

// Loads both libraries once, on any thread (the handles stay open for the
// process's life); false with the reason in `error` when one is missing or
// lacks a function.
bool LoadLibraries(QString& error);

// The loaded functions: call them only after LoadLibraries returned true.
extern const Libraries& lib;

}  // namespace workbook
