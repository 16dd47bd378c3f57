// Built with the include folders of one layer and nothing else: it builds
// when the layer may include PRESSVAULT_PROBE_HEADER and fails when it may not.
#include PRESSVAULT_PROBE_HEADER
