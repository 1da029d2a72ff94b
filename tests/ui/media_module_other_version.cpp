// A media module as another version of the program would ship it: its entry
// point refuses the interface version this program asks for.
#include "voradoriva_media_other_export.h"

extern "C" VORADORIVA_MEDIA_OTHER_EXPORT void* voradoriva_media_backend(int) { return nullptr; }
