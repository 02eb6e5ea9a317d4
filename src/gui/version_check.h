// Check_Version: asks the maker's site for the current version of the configurator and decides
// whether it is newer than this one. Used by the update timer of the main window and by the
// "Check Available Update" button of the options window.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

namespace orv::gui {

struct AppContext;

class VersionCheck : public QObject {
  Q_OBJECT
 public:
  explicit VersionCheck(AppContext& ctx, QObject* parent = nullptr);

  // Starts a check; `done` runs once with true exactly when the site reports a newer version.
  // A check asked for while one is running joins it, so requests never overlap. Without an
  // HTTP client the answer is false at once.
  void run(std::function<void(bool newer)> done);

  bool running() const { return !waiting_.empty(); }

  // The link of the update notice: the maker's download page of the product type.
  QString download_link() const;

 private:
  AppContext& ctx_;
  std::vector<std::function<void(bool)>> waiting_;
};

}  // namespace orv::gui
