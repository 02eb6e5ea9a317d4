#include "core/update/tftp_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/update/updater_params.h"
#include "core/util/control_chars.h"

namespace orv::updater {
namespace {

// Read cursor over the caller's bytes. transfer sets `at` back to 0 before each attempt, so a
// retry sends the whole buffer again.
struct Upload {
  const std::vector<uint8_t>* bytes;
  std::size_t at = 0;
};

// `limit` is the byte count the caller expects. write_cb refuses any chunk that would go past it.
struct Download {
  std::vector<uint8_t> bytes;
  std::size_t limit = 0;
};

// A fresh Context is made for each attempt, so the error text of a failed attempt cannot be
// reported for a later one.
struct Context {
  const TftpProgress* progress = nullptr;
  std::size_t total = 0;
  bool upload = false;
  std::string gateway_error;  // the text of the gateway's TFTP error packet
};

// Copies as much as libcurl has room for. Returning 0 once `at` reaches the end tells libcurl the
// upload is complete. For example, 1000 bytes with 512 bytes of room give 512, then 488, then 0.
size_t read_cb(char* buffer, size_t size, size_t count, void* user) {
  auto* u = static_cast<Upload*>(user);
  const std::size_t n = std::min(size * count, u->bytes->size() - u->at);
  std::memcpy(buffer, u->bytes->data() + u->at, n);
  u->at += n;
  return n;
}

size_t write_cb(char* data, size_t size, size_t count, void* user) {
  auto* d = static_cast<Download*>(user);
  const std::size_t n = size * count;
  // Returning less than n makes libcurl stop with CURLE_WRITE_ERROR, which transfer reports as the
  // device sending too much. With limit 1000 and 900 bytes held, a 200-byte chunk returns 0.
  if (d->bytes.size() + n > d->limit) return 0;  // more than asked for: stop
  d->bytes.insert(d->bytes.end(), data, data + n);
  return n;
}

// Reports the upload count or the download count, depending on the direction, and clamps it to the
// expected total. A false from the caller's callback returns 1, which libcurl turns into
// CURLE_ABORTED_BY_CALLBACK.
int progress_cb(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                curl_off_t ulnow) {
  (void)dltotal;
  (void)ultotal;
  auto* c = static_cast<Context*>(user);
  if (!c->progress || !*c->progress) return 0;
  const auto done = static_cast<std::size_t>(c->upload ? ulnow : dlnow);
  return (*c->progress)(std::min(done, c->total), c->total) ? 0 : 1;
}

// Looks only at informational text. When several error lines arrive, the last one wins. Trailing
// CR/LF are cut, then other control characters are blanked so the text fits in one log line.
int debug_cb(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  if (type != CURLINFO_TEXT) return 0;
  const std::string_view line(data, size);
  constexpr std::string_view kPrefix = "TFTP error: ";
  if (line.starts_with(kPrefix)) {
    auto text = line.substr(kPrefix.size());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
      text.remove_suffix(1);
    static_cast<Context*>(user)->gateway_error = without_control_chars(text, LineBreaks::Blank);
  }
  return 0;
}

// Any other code, such as a refusal or an oversized download, ends the transfer without a retry.
bool worth_retrying(CURLcode code) {
  return code == CURLE_OPERATION_TIMEDOUT || code == CURLE_COULDNT_CONNECT ||
         code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR;
}

// One transfer with libcurl; `download` null for an upload.
Status transfer(std::array<uint8_t, 4> address, uint16_t port, const std::string& remote_name,
                Upload* upload, Download* download, std::size_t total, const TftpOptions& options,
                const TftpProgress& progress, const TftpLog& log) {
  const std::string url =
      "tftp://" + format_device_address(address) + ":" + std::to_string(port) + "/" + remote_name;
  // Rounds up to whole 256 KiB blocks, with a minimum of 1. For example, 614400 bytes give 3, so a
  // 5000 ms transfer_timeout becomes 15000 ms. 0 bytes give 1.
  const auto scale = std::max<std::size_t>(1, (total + (256u << 10) - 1) / (256u << 10));
  const long timeout_ms =
      static_cast<long>(options.transfer_timeout.count()) * static_cast<long>(scale);
  const std::string what = (upload ? "write to " : "read of ") + remote_name + " at " +
                           format_device_address(address) + " port " + std::to_string(port);
  std::string last;
  for (int attempt = 1; attempt <= options.attempts; ++attempt) {
    // Each attempt gets its own handle, which is cleaned up right after curl_easy_perform,
    // whatever the outcome.
    CURL* curl = curl_easy_init();
    if (!curl) return make_error("cannot start a TFTP transfer (libcurl)");
    Context ctx;
    ctx.progress = &progress;
    ctx.total = total;
    ctx.upload = upload != nullptr;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "tftp");
    // Stops libcurl from using signals for its time-outs, which matters when transfers run off the
    // main thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TFTP_BLKSIZE, options.block_size);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(options.request_timeout.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout_ms);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress_cb);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &ctx);
    // The gateway's reason for refusing a transfer reaches us only as curl's verbose text.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, debug_cb);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &ctx);
    if (upload) {
      upload->at = 0;
      curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
      curl_easy_setopt(curl, CURLOPT_READFUNCTION, read_cb);
      curl_easy_setopt(curl, CURLOPT_READDATA, upload);
      curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(total));
    } else {
      download->bytes.clear();
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_cb);
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, download);
    }
    // The checks below go in order: cancellation, then an oversized download, then a refusal text
    // from the device, and only then a retry.
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (code == CURLE_OK) return std::nullopt;
    if (code == CURLE_ABORTED_BY_CALLBACK) return make_error("cancelled");
    if (code == CURLE_WRITE_ERROR && download) {
      return make_error("the device sent more than the " + std::to_string(total) +
                        " bytes asked for in the " + what);
    }
    if (!ctx.gateway_error.empty()) {
      return make_error("the device refused the " + what + ": " + ctx.gateway_error);
    }
    // The error buffer may hold an earlier, harmless complaint; the code says what ended it.
    last = curl_easy_strerror(code);
    // On the last attempt the loop ends without logging a restart, so the log never promises an
    // attempt that will not happen.
    if (!worth_retrying(code) || attempt == options.attempts) break;
    if (log) {
      std::string note = "TFTP " + what;
      note += " failed (";
      note += last;
      note += "); starting it again";
      log(note);
    }
  }
  std::string message = "TFTP " + what;
  message += " failed: ";
  message += last;
  return make_error(message);
}

}  // namespace

// std::call_once keeps concurrent first calls from running curl_global_init twice.
void tftp_global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Status tftp_put(std::array<uint8_t, 4> address, uint16_t port, const std::string& remote_name,
                const std::vector<uint8_t>& bytes, const TftpOptions& options,
                const TftpProgress& progress, const TftpLog& log) {
  Upload up{&bytes};
  return transfer(address, port, remote_name, &up, nullptr, bytes.size(), options, progress, log);
}

// The result's length is at most `expected`, but it can be shorter. Callers compare it themselves.
Result<std::vector<uint8_t>> tftp_get(std::array<uint8_t, 4> address, uint16_t port,
                                      const std::string& remote_name, std::size_t expected,
                                      const TftpOptions& options, const TftpProgress& progress,
                                      const TftpLog& log) {
  Download down;
  down.limit = expected;
  if (auto st =
          transfer(address, port, remote_name, nullptr, &down, expected, options, progress, log)) {
    return *st;
  }
  return std::move(down.bytes);
}

}  // namespace orv::updater
