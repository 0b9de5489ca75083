/*
 * Reads, rewrites and builds zip packages held wholly in memory, through libzip. A reader is
 * opened on a package's bytes, checks the entry count and names at once, and checks a part's
 * encryption and size when that part is read. Rewriting and building share one course: an archive
 * is opened over a memory source, its parts are set, closing it writes the result into that
 * source, and the bytes are then copied out. An extra reference keeps the source alive past the
 * close.
 */
#include "document/zip_package.h"

#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace pramek::document {
namespace {

// Absolute names, drive letters and any ".." component: such a name would escape a
// folder if anything ever extracted it, and no sound document holds one.
bool unsafeEntryName(const std::string& name) {
  if (name.empty()) return true;
  if (name[0] == '/' || name[0] == '\\') return true;
  if (name.size() >= 2 && name[1] == ':') return true;
  std::size_t start = 0;
  // Both kinds of slash separate components, and a whole component has to match: "a/../b" is
  // caught at its second component, while "a..b" passes.
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0 && end - start == 2) return true;
    start = end + 1;
  }
  return false;
}

// The bytes a written buffer source holds after zip_close.
bool sourceBytes(zip_source_t* src, std::string& out, std::string& error) {
  // libzip deletes the source instead of writing an archive without entries, so an empty result
  // counts as success here.
  if (zip_source_is_deleted(src)) {
    out.clear();
    return true;
  }
  if (zip_source_open(src) < 0) {
    error = std::string("cannot read the new archive: ") + zip_error_strerror(zip_source_error(src));
    return false;
  }
  bool ok = zip_source_seek(src, 0, SEEK_END) == 0;
  zip_int64_t size = ok ? zip_source_tell(src) : -1;
  ok = ok && size >= 0 && zip_source_seek(src, 0, SEEK_SET) == 0;
  if (ok) {
    out.resize(static_cast<std::size_t>(size));
    // A short read counts as a failure, so `out` is not reported as complete with a part of it
    // unfilled.
    ok = zip_source_read(src, out.data(), out.size()) == size;
  }
  zip_source_close(src);
  if (!ok) error = "cannot read the new archive back from memory";
  return ok;
}

struct SourceFree {
  void operator()(zip_source_t* s) const { zip_source_free(s); }
};

}  // namespace

ZipReader::~ZipReader() {
  if (za_) zip_discard(za_);
}

// The bytes are not copied: the caller has to keep `bytes` alive and unchanged for as long as this
// reader is used.
bool ZipReader::open(const std::string& bytes, std::size_t maxEntries, std::size_t maxPartBytes,
                     std::string& error) {
  maxPartBytes_ = maxPartBytes;
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &ze);
  if (!src) {
    error = std::string("cannot read the archive: ") + zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return false;
  }
  // ZIP_CHECKCONS adds consistency checks between the archive's directory and its entries, and a
  // package that fails them is refused.
  za_ = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &ze);
  if (!za_) {
    // A failed open leaves the source with the caller. After a successful one the archive owns it
    // and zip_discard releases it.
    zip_source_free(src);
    error = std::string("not a readable zip package (") + zip_error_strerror(&ze) + ")";
    zip_error_fini(&ze);
    return false;
  }
  zip_error_fini(&ze);
  zip_int64_t n = zip_get_num_entries(za_, 0);
  if (n < 0 || static_cast<std::size_t>(n) > maxEntries) {
    error = "the package holds " + std::to_string(n) + " entries (at most " +
            std::to_string(maxEntries) + " accepted)";
    return false;
  }
  // All names are checked before any part is read. When a check fails the archive stays open in
  // `za_` and the destructor closes it.
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* name = zip_get_name(za_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!name) {
      error = "the package has an entry without a readable name";
      return false;
    }
    if (unsafeEntryName(name)) {
      error = std::string("the package holds an entry with an unsafe name \"") + name + "\"";
      return false;
    }
  }
  return true;
}

// Names are compared as raw bytes, here and in `read`, without any conversion of their encoding. A
// reader that is not open has no parts.
bool ZipReader::has(const std::string& name) const {
  return za_ && zip_name_locate(za_, name.c_str(), ZIP_FL_ENC_RAW) >= 0;
}

std::vector<std::string> ZipReader::names() const {
  std::vector<std::string> out;
  zip_int64_t n = za_ ? zip_get_num_entries(za_, 0) : 0;
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* name = zip_get_name(za_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    // An unreadable name becomes an empty string, so positions in the list still match the entry
    // numbers.
    out.push_back(name ? name : "");
  }
  return out;
}

// `out` holds the whole part on success and is empty after any failure, also when the damage shows
// up halfway.
bool ZipReader::read(const std::string& name, std::string& out, std::string& error) const {
  out.clear();
  zip_int64_t index = za_ ? zip_name_locate(za_, name.c_str(), ZIP_FL_ENC_RAW) : -1;
  if (index < 0) {
    error = "the package has no part \"" + name + "\"";
    return false;
  }
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(za_, static_cast<zip_uint64_t>(index), 0, &st) != 0) {
    error = "cannot read the entry of part \"" + name + "\"";
    return false;
  }
  // Tested before the entry is opened, so that a protected document gets this message and not a
  // general failure to open.
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
    error = "part \"" + name + "\" is encrypted (the document is password-protected)";
    return false;
  }
  const std::string tooLarge = "part \"" + name + "\" is larger than " +
                               std::to_string(maxPartBytes_ >> 20) + " MB uncompressed";
  // A stated size over the limit is refused before anything is unpacked; the loop below covers a
  // size that is absent or too small.
  if ((st.valid & ZIP_STAT_SIZE) && st.size > maxPartBytes_) {
    error = tooLarge;
    return false;
  }
  zip_file_t* f = zip_fopen_index(za_, static_cast<zip_uint64_t>(index), 0);
  if (!f) {
    error = "cannot open part \"" + name + "\" (" + zip_strerror(za_) + ")";
    return false;
  }
  // The stated size is not trusted: reading stops one byte past the limit.
  char buffer[65536];
  bool ok = true;
  for (;;) {
    zip_int64_t got = zip_fread(f, buffer, sizeof buffer);
    if (got < 0) {
      error = "part \"" + name + "\" is damaged (" + zip_file_strerror(f) + ")";
      ok = false;
      break;
    }
    if (got == 0) break;
    // The chunk is measured before it is appended, so `out` does not grow beyond the limit. A part
    // of exactly `maxPartBytes_` bytes is accepted.
    if (out.size() + static_cast<std::size_t>(got) > maxPartBytes_) {
      error = tooLarge;
      ok = false;
      break;
    }
    out.append(buffer, static_cast<std::size_t>(got));
  }
  zip_fclose(f);
  if (!ok) out.clear();
  return ok;
}

// Entries not named in `replaced` are carried over, and a replaced one keeps its place in the
// archive. A name the package does not hold is an error, not a new entry.
bool rewriteZip(const std::string& original, const std::map<std::string, std::string>& replaced,
                std::string& out, std::string& error) {
  zip_error_t ze;
  zip_error_init(&ze);
  // Writing replaces the source's buffer, and this libzip then frees the old one with
  // free() even when told not to: it gets a malloc'd copy of its own.
  void* copy = std::malloc(original.size() ? original.size() : 1);
  if (!copy) {
    error = "out of memory for the archive";
    return false;
  }
  std::memcpy(copy, original.data(), original.size());
  // The 1 hands `copy` over to the source, which frees it. If no source was made, it still has to
  // be freed here.
  zip_source_t* raw = zip_source_buffer_create(copy, original.size(), 1, &ze);
  if (!raw) {
    std::free(copy);
    error = std::string("cannot rewrite the archive: ") + zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return false;
  }
  std::unique_ptr<zip_source_t, SourceFree> src(raw);
  zip_t* za = zip_open_from_source(raw, 0, &ze);
  if (!za) {
    error = std::string("cannot rewrite the archive: ") + zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return false;
  }
  zip_error_fini(&ze);
  // The archive took over the first reference when it opened; this second one belongs to `src`.
  // Without it zip_close would free the source before sourceBytes could read the result.
  zip_source_keep(raw);
  for (const auto& [name, data] : replaced) {
    zip_int64_t index = zip_name_locate(za, name.c_str(), ZIP_FL_ENC_RAW);
    // The part's data is not copied either. libzip reads it in zip_close, so `replaced` has to
    // stay unchanged until then.
    zip_source_t* part = zip_source_buffer(za, data.data(), data.size(), 0);
    if (index < 0 || !part || zip_file_replace(za, static_cast<zip_uint64_t>(index), part, 0) != 0) {
      // libzip takes over a part once the replacement has succeeded, so up to then it is freed
      // here.
      if (part) zip_source_free(part);
      error = "cannot replace part \"" + name + "\" (" + zip_strerror(za) + ")";
      zip_discard(za);
      return false;
    }
  }
  if (zip_close(za) != 0) {
    error = std::string("cannot write the archive (") + zip_strerror(za) + ")";
    // After a failed close the archive is still open and has to be discarded.
    zip_discard(za);
    return false;
  }
  return sourceBytes(raw, out, error);
}

// Entries are written in the order given. OpenDocument wants "mimetype" first and uncompressed:
// the order is up to the caller, the storing is done here.
bool buildZip(const std::vector<std::pair<std::string, std::string>>& entries, std::string& out,
              std::string& error) {
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* raw = zip_source_buffer_create(nullptr, 0, 0, &ze);
  if (!raw) {
    error = std::string("cannot create an archive: ") + zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return false;
  }
  std::unique_ptr<zip_source_t, SourceFree> src(raw);
  // ZIP_TRUNCATE starts an empty archive, whatever the source holds; without it the empty buffer
  // would be examined as an existing one.
  zip_t* za = zip_open_from_source(raw, ZIP_TRUNCATE, &ze);
  if (!za) {
    error = std::string("cannot create an archive: ") + zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return false;
  }
  zip_error_fini(&ze);
  zip_source_keep(raw);
  for (const auto& [name, data] : entries) {
    zip_source_t* part = zip_source_buffer(za, data.data(), data.size(), 0);
    zip_int64_t index = part ? zip_file_add(za, name.c_str(), part, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      if (part) zip_source_free(part);
      error = "cannot add \"" + name + "\" to the archive (" + zip_strerror(za) + ")";
      zip_discard(za);
      return false;
    }
    // Stored as it is, so the type can be read at a fixed place near the start of the file without
    // unpacking.
    if (name == "mimetype") zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  if (zip_close(za) != 0) {
    error = std::string("cannot write the archive (") + zip_strerror(za) + ")";
    zip_discard(za);
    return false;
  }
  return sourceBytes(raw, out, error);
}

}  // namespace pramek::document
