// Reads a recorded element tree into a scene component the way the XML reader does: the
// target's values, each child element offered to ReadComp of the object that owns the
// enclosing element (components or property objects), then ReadRef on every component read.
#pragma once

#include "support/RecordingExchange.h"

namespace zyntest {

void LoadScene(RecordingExchange* ex, const RecordingExchange::Element& element,
               vcl::TObject* target);

} // namespace zyntest
