// The vCard versions the exporter writes: 3.0, what most importers take,
// and 4.0 on request.
#pragma once

namespace fv {

enum class VcardVersion { V3, V4 };

}  // namespace fv
