// The zip library and the crypto library the project-file reader uses, loaded when a project file
// is first read rather than when the program starts: orvendal-cli starts for every command a
// script runs, and the two libraries (the crypto one probes the processor when it is loaded) would
// more than double the start of every command for the one that reads project files.
//
// The functions are the libraries' own, with their declared types; nothing of zip or crypto is
// written here.
#pragma once

#include <openssl/evp.h>
#include <zip.h>

#include <string>

#include "core/util/loaded_library.h"

namespace orv::ets::detail {

#define ORV_ZIP_FUNCTIONS(X)   \
  X(zip_error_init)            \
  X(zip_error_fini)            \
  X(zip_error_strerror)        \
  X(zip_error_code_zip)        \
  X(zip_source_buffer_create)  \
  X(zip_source_free)           \
  X(zip_open_from_source)      \
  X(zip_discard)               \
  X(zip_get_error)             \
  X(zip_strerror)              \
  X(zip_get_num_entries)       \
  X(zip_get_name)              \
  X(zip_stat_init)             \
  X(zip_stat_index)            \
  X(zip_fopen_index_encrypted) \
  X(zip_fread)                 \
  X(zip_fclose)                \
  X(zip_file_strerror)

#define ORV_CRYPTO_FUNCTIONS(X) \
  X(PKCS5_PBKDF2_HMAC)          \
  X(EVP_sha256)                 \
  X(EVP_Digest)                 \
  X(EVP_EncodeBlock)

// NOLINTNEXTLINE(bugprone-macro-parentheses): `name` declares a member, it cannot be parenthesised
#define ORV_DECLARE_POINTER(name) decltype(&::name) name = nullptr;
#define ORV_BIND(name) library.bind(name, #name);

struct ZipLibrary {
  ORV_ZIP_FUNCTIONS(ORV_DECLARE_POINTER)
  void bind(LoadedLibrary& library) { ORV_ZIP_FUNCTIONS(ORV_BIND) }
};

struct CryptoLibrary {
  ORV_CRYPTO_FUNCTIONS(ORV_DECLARE_POINTER)
  void bind(LoadedLibrary& library) { ORV_CRYPTO_FUNCTIONS(ORV_BIND) }
};

#undef ORV_BIND
#undef ORV_DECLARE_POINTER

// The library, loaded at the first call (thread-safe); nullptr with `error` set when it cannot be
// loaded or lacks a function.
const ZipLibrary* zip_library(std::string& error);
const CryptoLibrary* crypto_library(std::string& error);

}  // namespace orv::ets::detail
