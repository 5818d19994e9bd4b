#pragma once
// Server text for a widget: UTF-8 where valid, else Latin-1, with every invisible character
// written out (see visibleText).
#include "core/transfer/name_encoding.h"

#include <QByteArrayView>
#include <QString>

namespace sdcb {

inline QString visibleQText(QByteArrayView bytes, bool keepLineBreaks = false) {
  const std::string shown =
      visibleText(std::string_view(bytes.data(), std::size_t(bytes.size())), keepLineBreaks);
  return QString::fromUtf8(shown.data(), qsizetype(shown.size()));
}

} // namespace sdcb
