// The state the main window owns and every window reads: the build's product type and identity,
// the program folders and settings, the text table, the active configuration and its document
// paths, the row clipboard of the grids, and the services the windows call.
#pragma once

#include <QString>
#include <filesystem>
#include <string>
#include <vector>

#include "core/product/product.h"
#include "core/projects/projects.h"
#include "core/settings/settings.h"
#include "core/text/text_table.h"

namespace orv::gui {

class Prompter;
class UrlOpener;
class EchoClient;      // the ping (Update Device window)
class ProcessStarter;  // starts the updater and waits for it
class HttpGetter;      // the version check's one GET

struct Services {
  Prompter* prompter = nullptr;  // nullptr: the real message boxes (window_prompter)
  UrlOpener* opener = nullptr;
  EchoClient* echo = nullptr;
  ProcessStarter* process = nullptr;
  HttpGetter* http = nullptr;
};

struct AppContext {
  ProductType product_type = 4;
  std::string maker_url = "http://www.arvelon.example";  // the build's ORVENDAL_MAKER_URL
  ProgramFolders folders;
  Settings settings;
  TextTable texts;
  char decimal_separator = ',';

  // Active configuration: Conf_Folder empty means none is active.
  std::filesystem::path Conf_Folder;
  DocumentPaths files;  // Set_Files

  // The one clipboard row shared by every grid: the texts of the data columns of the last copy.
  std::vector<std::string> Row_Clipboard;

  Services services;

  bool has_configuration() const { return !Conf_Folder.empty(); }
  // Text `n` of the table as a QString.
  QString text(int n) const { return QString::fromStdString(texts.text(n)); }
};

}  // namespace orv::gui
