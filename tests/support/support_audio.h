#pragma once

namespace voradoriva::test {

// An ALSA configuration whose default device is ALSA's null device, with
// capture read from /dev/zero: tests record real silence and play into
// nothing, without a sound card. Named by ALSA_CONFIG_PATH before the first
// use of audio in the process (ALSA reads it once).
inline constexpr const char* kSilentAsoundrc =
    "pcm.!default {\n"
    "    type asym\n"
    "    playback.pcm { type null }\n"
    "    capture.pcm { type file slave.pcm { type null } file \"/dev/null\" infile \"/dev/zero\" format \"raw\" }\n"
    "}\n";

}  // namespace voradoriva::test
