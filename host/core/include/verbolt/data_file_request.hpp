#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "verbolt/data_files.hpp"

namespace verbolt {

// The learner's data files through the interface's own scheme, as bytes: a GET of
// verbolt://localhost/data-files/<name> reads the file, a PUT with the new contents as its body
// replaces it, a PATCH with the edits of data_file_edits.hpp (header kDataFileEditsHeader, the
// inserted bytes as its body) changes the version it names. Names, limits, the atomic write and the
// error texts are those of the read_data_file and write_data_file commands.
inline constexpr std::string_view kDataFilePathPrefix = "/data-files/";
// The only page that may use them.
inline constexpr std::string_view kDataFileCaller = "verbolt://localhost";

// Header of a read or write naming the version the page already holds, and of every answer
// naming the version on disk: the file's device, inode, size and modification time, then a digest
// of the bytes the host read or wrote. A read whose file still has that device, inode, size and
// time is answered with kDataFileUnchanged and no body. A write that names a version replaces the
// file only while it holds exactly those bytes, checked up to the moment it is swapped in, else
// it is answered with kDataFileChanged and the version on disk (empty when that cannot be read):
// the page then reads the file again and reapplies its change, so an answer needs no read of its
// own and an outside edit is still kept. A write to a data document must be JSON text.
inline constexpr std::string_view kDataFileVersionHeader = "X-Verbolt-Version";
inline constexpr std::string_view kDataFileEditsHeader = "X-Verbolt-Edits";
// An edits header above this is refused (400, so the page sends the file whole): a few thousand
// changed members, far more than any change of the page's makes.
inline constexpr std::size_t kMaxDataFileEditsBytes = std::size_t{64} * 1024;
inline constexpr int kDataFileUnchanged = 204;
inline constexpr int kDataFileChanged = 412;

struct DataFileRequest {
  std::string_view method;
  std::string_view path;  // still percent-encoded, beginning with kDataFilePathPrefix
  std::string_view body;
  std::string_view known_version;  // empty when the page holds none (a write then is unconditional)
  std::string_view caller;         // address of the page that asks
  std::string_view edits;          // of a PATCH
};

struct DataFileResponse {
  int status = 200;
  std::string body;     // the contents read, or the error text
  std::string version;  // empty after an error and for a file that does not exist
};

bool is_data_file_request(std::string_view path);

DataFileResponse answer_data_file_request(const DataDirectory& directory,
                                          const DataFileRequest& request);

}  // namespace verbolt
