/*
 * Turns version texts into numbers for the update check and builds the maker-site addresses from
 * the build's base address. Every address joins the base through site(), and the per-type parts
 * come from the product table only for types with their own entry.
 */
#include "core/version/version.h"

#include <algorithm>

#include "core/formats/formats.h"
#include "core/util/texts.h"

namespace orv {
namespace {

// The site's address without a trailing "/", so that the paths join with exactly one.
std::string_view site(std::string_view maker_url) {
  while (!maker_url.empty() && maker_url.back() == '/')
    maker_url.remove_suffix(1);
  return maker_url;
}

bool has_own_entry(ProductType type) {
  return (type >= 1 && type <= 15) || type == 25;
}

}  // namespace

int32_t Conv_Version(std::string_view ver_str) {
  const auto blank = ver_str.find(' ');
  std::string_view s = blank == std::string_view::npos ? ver_str : ver_str.substr(blank + 1);
  s = trim(s);
  // Only indices 0, 2, 3 and 4 are read, so characters past the fifth are ignored: "1.2045" gives
  // 1204.
  if (s.size() < 5) return -1;
  const std::string digits{s[0], s[2], s[3], s[4]};
  return Text_To_Int(digits, -1);
}

VersionEntry version_entry(ProductType type) {
  if (!has_own_entry(type)) return {};
  const ProductInfo* info = find_product(type);
  if (info == nullptr) return {};
  return {std::string(info->sw_code), std::string(info->version)};
}

bool is_newer_version(std::string_view reply, std::string_view own_version) {
  const std::string_view trimmed = trim(reply);
  // An empty body (a failed request) and the no-version reply, in any letter case, are never
  // newer.
  if (trimmed.empty() || equals_ignoring_case(trimmed, kNoVersionReply)) return false;
  const int32_t own = Conv_Version(own_version);
  const int32_t published = Conv_Version(trimmed);
  // Example: own "VER. 1.204" (1204) and reply "VER. 1.210" (1210) give true; an unreadable text
  // on either side gives false.
  return own != -1 && published != -1 && published > own;
}

std::string version_query_url(std::string_view maker_url, ProductType type) {
  // A type without an entry ends the address at "nomesw=" with nothing after it.
  return std::string(site(maker_url)) +
         "/home/download/GetversionSW.asp?nomesw=" + version_entry(type).sw_code;
}

std::string download_page_url(std::string_view maker_url, ProductType type) {
  const ProductInfo& info = product(has_own_entry(type) && find_product(type) ? type : 1);
  return std::string(site(maker_url)) + "/Home/download/download.asp#" + std::string(info.hw_code);
}

bool has_maker_page(ProductType type) {
  return has_own_entry(type) && find_product(type);
}

std::string maker_page_url(std::string_view maker_url, ProductType type) {
  if (!has_maker_page(type)) return {};
  return std::string(site(maker_url)) +
         "/HOME/default.asp?frompg=" + std::string(product(type).sw_code);
}

std::string maker_site_text(std::string_view maker_url) {
  std::string_view rest = maker_url;
  if (const auto scheme = rest.find("://"); scheme != std::string_view::npos) {
    rest.remove_prefix(scheme + 3);
  }
  const auto end = rest.find_first_of("/?#");
  if (end != std::string_view::npos) rest = rest.substr(0, end);
  return std::string(rest);
}

}  // namespace orv
