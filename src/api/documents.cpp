// The document functions of the public interface, over src/document.
#include "document/document.h"

#include "pramek/pramek.h"

namespace pramek::api {

// Passes the public document calls on to the internal document functions. Those that can fail
// return false and fill an Error, which becomes a thrown DocumentError here; the path functions
// return their answer directly.
bool isDocumentPath(std::string_view path) {
  document::Format format;
  return document::formatOf(path, format);
}

std::string taggedDocumentPath(std::string_view path) { return document::taggedDocumentPath(path); }
std::string workDocumentPath(std::string_view path) { return document::workDocumentPath(path); }

std::string readDocumentText(const std::string& path) {
  std::string text;
  document::Error error;
  // Both messages travel in the exception, and the partly filled text is dropped.
  if (!document::readDocumentText(path, text, error)) throw DocumentError(error.message, error.windowMessage);
  return text;
}

void writeRowsAsDocument(const std::vector<std::string>& rows, const std::string& path) {
  document::Error error;
  if (!document::writeRowsAsDocument(rows, path, error)) throw DocumentError(error.message, error.windowMessage);
}

}  // namespace pramek::api
