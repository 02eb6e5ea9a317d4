#include "core/update/tftp_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#if defined(__linux__)
// The libcurl the build compiled against, by its soname (the build reads it from the library
// file): another version may have another interface than the headers' function types.
#ifndef ORVENDAL_LIBCURL_SONAME
#error "the build names libcurl's soname (ORVENDAL_LIBCURL_SONAME)"
#endif
#endif

#include "core/update/updater_params.h"
#include "core/util/loaded_library.h"

namespace orv::updater {
namespace {

// libcurl's functions. On Linux the library is loaded when the first transfer starts, so that a
// program that links the core (orvendal-cli for every command a script runs) does not load it and
// its dozens of dependencies at each start.
struct CurlApi {
  CURLcode (*global_init)(long) = nullptr;
  CURL* (*easy_init)() = nullptr;
  CURLcode (*setopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*perform)(CURL*) = nullptr;
  void (*cleanup)(CURL*) = nullptr;
  const char* (*strerror)(CURLcode) = nullptr;
  std::string error;  // why the library cannot be used; empty when it can
};

const CurlApi& curl_api() {
  static const CurlApi api = [] {
    CurlApi a;
#if defined(__linux__)
    LoadedLibrary lib(ORVENDAL_LIBCURL_SONAME);
    lib.bind(a.global_init, "curl_global_init");
    lib.bind(a.easy_init, "curl_easy_init");
    lib.bind(a.setopt, "curl_easy_setopt");
    lib.bind(a.perform, "curl_easy_perform");
    lib.bind(a.cleanup, "curl_easy_cleanup");
    lib.bind(a.strerror, "curl_easy_strerror");
    a.error = lib.error();
#else
    a.global_init = &curl_global_init;
    a.easy_init = &curl_easy_init;
    a.setopt = &curl_easy_setopt;
    a.perform = &curl_easy_perform;
    a.cleanup = &curl_easy_cleanup;
    a.strerror = &curl_easy_strerror;
#endif
    return a;
  }();
  return api;
}

struct Upload {
  const std::vector<uint8_t>* bytes;
  std::size_t at = 0;
};

struct Download {
  std::vector<uint8_t> bytes;
  std::size_t limit = 0;
};

struct Context {
  const TftpProgress* progress = nullptr;
  std::size_t total = 0;
  bool upload = false;
  std::string gateway_error;  // the text of the gateway's TFTP error packet
};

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
  if (d->bytes.size() + n > d->limit) return 0;  // more than asked for: stop
  d->bytes.insert(d->bytes.end(), data, data + n);
  return n;
}

int progress_cb(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                curl_off_t ulnow) {
  (void)dltotal;
  (void)ultotal;
  auto* c = static_cast<Context*>(user);
  if (!c->progress || !*c->progress) return 0;
  const auto done = static_cast<std::size_t>(c->upload ? ulnow : dlnow);
  return (*c->progress)(std::min(done, c->total), c->total) ? 0 : 1;
}

int debug_cb(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  if (type != CURLINFO_TEXT) return 0;
  const std::string_view line(data, size);
  constexpr std::string_view kPrefix = "TFTP error: ";
  if (line.starts_with(kPrefix)) {
    auto text = line.substr(kPrefix.size());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
      text.remove_suffix(1);
    static_cast<Context*>(user)->gateway_error = std::string(text);
  }
  return 0;
}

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
  const auto scale = std::max<std::size_t>(1, (total + (256u << 10) - 1) / (256u << 10));
  const long timeout_ms =
      static_cast<long>(options.transfer_timeout.count()) * static_cast<long>(scale);
  const std::string what = (upload ? "write to " : "read of ") + remote_name + " at " +
                           format_device_address(address) + " port " + std::to_string(port);
  const CurlApi& api = curl_api();
  if (!api.error.empty()) return make_error("cannot start a TFTP transfer: " + api.error);
  std::string last;
  for (int attempt = 1; attempt <= options.attempts; ++attempt) {
    CURL* curl = api.easy_init();
    if (!curl) return make_error("cannot start a TFTP transfer (libcurl)");
    Context ctx;
    ctx.progress = &progress;
    ctx.total = total;
    ctx.upload = upload != nullptr;
    api.setopt(curl, CURLOPT_URL, url.c_str());
    api.setopt(curl, CURLOPT_PROTOCOLS_STR, "tftp");
    api.setopt(curl, CURLOPT_NOSIGNAL, 1L);
    api.setopt(curl, CURLOPT_TFTP_BLKSIZE, options.block_size);
    api.setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.request_timeout.count()));
    api.setopt(curl, CURLOPT_TIMEOUT_MS, timeout_ms);
    api.setopt(curl, CURLOPT_NOPROGRESS, 0L);
    api.setopt(curl, CURLOPT_XFERINFOFUNCTION, progress_cb);
    api.setopt(curl, CURLOPT_XFERINFODATA, &ctx);
    // The gateway's reason for refusing a transfer reaches us only as curl's verbose text.
    api.setopt(curl, CURLOPT_VERBOSE, 1L);
    api.setopt(curl, CURLOPT_DEBUGFUNCTION, debug_cb);
    api.setopt(curl, CURLOPT_DEBUGDATA, &ctx);
    if (upload) {
      upload->at = 0;
      api.setopt(curl, CURLOPT_UPLOAD, 1L);
      api.setopt(curl, CURLOPT_READFUNCTION, read_cb);
      api.setopt(curl, CURLOPT_READDATA, upload);
      api.setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(total));
    } else {
      download->bytes.clear();
      api.setopt(curl, CURLOPT_WRITEFUNCTION, write_cb);
      api.setopt(curl, CURLOPT_WRITEDATA, download);
    }
    const CURLcode code = api.perform(curl);
    api.cleanup(curl);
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
    last = api.strerror(code);
    if (!worth_retrying(code) || attempt == options.attempts) break;
    if (log) log("TFTP " + what + " failed (" + last + "); starting it again");
  }
  return make_error("TFTP " + what + " failed: " + last);
}

}  // namespace

void tftp_global_init() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_api().error.empty()) curl_api().global_init(CURL_GLOBAL_DEFAULT);
  });
}

Status tftp_put(std::array<uint8_t, 4> address, uint16_t port, const std::string& remote_name,
                const std::vector<uint8_t>& bytes, const TftpOptions& options,
                const TftpProgress& progress, const TftpLog& log) {
  Upload up{&bytes};
  return transfer(address, port, remote_name, &up, nullptr, bytes.size(), options, progress, log);
}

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
