/*
 * Rewrites menu labels that carry "&" markers, either into the underscore style or into plain text
 * plus the place of the marked character. Both scans run left to right and consume "&&" as one
 * step, so its second half is not taken for a marker. Plain removal reuses the locating scan.
 */
#include "ui/base/mnemonic_util.h"

namespace ui {

std::string ConvertAcceleratorsFromWindowsStyle(std::string_view label) {
  std::string result;
  result.reserve(label.size());
  for (size_t i = 0; i < label.size(); ++i) {
    const char c = label[i];
    if (c == '_') {
      result += "__";
    } else if (c == '&') {
      if (i + 1 < label.size() && label[i + 1] == '&') {
        result += '&';
        ++i;
      } else {
        result += '_';
      }
    } else {
      result += c;
    }
  }
  return result;
}

std::u16string RemoveAcceleratorChar(std::u16string_view label) {
  return LocateAndRemoveAcceleratorChar(label).text;
}

Mnemonic LocateAndRemoveAcceleratorChar(std::u16string_view label) {
  Mnemonic mnemonic;
  mnemonic.text.reserve(label.size());
  for (size_t i = 0; i < label.size(); ++i) {
    if (label[i] != u'&') {
      mnemonic.text += label[i];
      continue;
    }
    if (i + 1 >= label.size())
      break;  // A marker at the end marks nothing.
    if (label[i + 1] == u'&') {
      mnemonic.text += u'&';
      ++i;
      continue;
    }
    if (!mnemonic.position) {
      // The text so far is what precedes the marked character, so its size is that character's
      // index: "R&&&D" has "R&" by now and gives 2.
      mnemonic.position = mnemonic.text.size();
      const bool surrogate_pair = i + 2 < label.size() &&
                                  (label[i + 1] & 0xFC00) == 0xD800 &&
                                  (label[i + 2] & 0xFC00) == 0xDC00;
      mnemonic.span = surrogate_pair ? 2 : 1;
    }
  }
  return mnemonic;
}

}  // namespace ui
