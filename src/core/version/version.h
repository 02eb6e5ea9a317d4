// The check for a newer configurator: the version texts, the decision on the maker's reply and
// the three addresses on the maker's site (version query, download page, product page).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/product/product.h"

namespace orv {

// The numeric value of a version text such as "VER. 1.204": the part after the first blank (all
// of it without a blank), trimmed; its 1st, 3rd, 4th and 5th characters read as one decimal
// number (1204), the 2nd, the separator, skipped whatever it is. -1 when the text is shorter than
// five characters or those four characters are no number.
int32_t Conv_Version(std::string_view ver_str);

// The reply of the site when it has no version for the software code.
inline constexpr std::string_view kNoVersionReply = "VER. 0.000";

// What the check sends and compares with: the software code and the configurator's version.
// The brand twins have no entry: both are empty.
struct VersionEntry {
  std::string sw_code;
  std::string version;
};
VersionEntry version_entry(ProductType type);

// The decision of the check on the body of the reply (empty when the request failed): true
// exactly when the site reports a version newer than `own_version`.
bool is_newer_version(std::string_view reply, std::string_view own_version);

// `maker_url` + "/home/download/GetversionSW.asp?nomesw=" + the software code of the entry.
std::string version_query_url(std::string_view maker_url, ProductType type);

// `maker_url` + "/Home/download/download.asp#" + the hardware code of the type; types other than
// 1 to 15 and 25, the brand twins included, use the anchor of type 1.
std::string download_page_url(std::string_view maker_url, ProductType type);

// Whether the type has a product page on the maker's site: types 1 to 15 and 25.
bool has_maker_page(ProductType type);

// `maker_url` + "/HOME/default.asp?frompg=" + the software code; empty for a type without a page.
std::string maker_page_url(std::string_view maker_url, ProductType type);

// The address as a link label shows it: the host of `maker_url` ("www.arvelon.example").
std::string maker_site_text(std::string_view maker_url);

}  // namespace orv
