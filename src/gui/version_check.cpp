/*
 * Gathers the callers of run into one pending list: the first caller starts a single HTTP request,
 * and its reply, compared with the built-in version of the product type, answers every waiting
 * caller with the same result.
 */
#include "gui/version_check.h"

#include <QPointer>

#include "core/version/version.h"
#include "gui/app_context.h"
#include "gui/http_getter.h"

namespace orv::gui {

VersionCheck::VersionCheck(AppContext& ctx, QObject* parent) : QObject(parent), ctx_(ctx) {}

void VersionCheck::run(std::function<void(bool newer)> done) {
  const bool start = waiting_.empty();
  waiting_.push_back(std::move(done));
  if (!start) return;
  if (ctx_.services.http == nullptr) {
    // The list is moved out and cleared before any callback runs, so a callback that calls run
    // again starts a new check instead of joining the one that just ended.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& callback : waiting)
      callback(false);
    return;
  }
  const QString url = QString::fromStdString(version_query_url(ctx_.maker_url, ctx_.product_type));
  // The QPointer turns a reply that arrives after this object is gone into a no-op.
  QPointer<VersionCheck> self(this);
  ctx_.services.http->get(url, [self](const QString& reply) {
    if (!self) return;
    const bool newer =
        is_newer_version(reply.toStdString(), version_entry(self->ctx_.product_type).version);
    auto waiting = std::move(self->waiting_);
    self->waiting_.clear();
    for (auto& callback : waiting)
      callback(newer);
  });
}

QString VersionCheck::download_link() const {
  return QString::fromStdString(download_page_url(ctx_.maker_url, ctx_.product_type));
}

}  // namespace orv::gui
