#pragma once

namespace verbolt {

// What went wrong, for the code that has to act on it; the text carried beside it is for the
// learner and the log, and its wording is never branched on.
enum class ErrorKind {
  invalid_name,      // not a plain file name of the data directory
  no_directory,      // the environment names no data directory
  not_found,         // nothing under that name
  not_regular_file,  // a directory, named pipe, device or symbolic link stands under the name
  too_large,         // over the size limit
  not_utf8,          // bytes that are not UTF-8 text
  not_json,          // text that is not JSON where JSON is required
  changed_on_disk,   // a conditional write found other contents than it was made over
  system,            // anything else the system reported
};

}  // namespace verbolt
