// Real voice profiles for tests: the packaged US English acoustic model
// rebuilt as learning leaves a profile (mixture weights from sendump), so
// the recogniser loads it and hears with it what the plain model hears,
// and the ways such a profile gets damaged on a user's disk.
#pragma once

#include "speech/model_files.h"
#include "speech/voice_profile.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace orvana::testing {

// The packaged model's acoustic folder.
inline std::filesystem::path packagedAcoustic() { return "/usr/share/pocketsphinx/model/en-us/en-us"; }

// A profile in `folder` whose model is the packaged one, with the record given.
inline void packagedProfile(const std::filesystem::path& folder,
                            const VoiceProfile::Record& record = {1, "en-US", "map", 360000, 120, 22, 11,
                                                                  1800000000}) {
    namespace fs = std::filesystem;
    const fs::path from = packagedAcoustic();
    fs::create_directories(folder / "acoustic");
    for (const char* name : {"mdef", "feat.params", "noisedict", "means", "variances", "transition_matrices"})
        fs::copy_file(from / name, folder / "acoustic" / name);
    SpeechModelFiles::writeMixtureWeights(folder / "acoustic" / "mixture_weights",
                                          SpeechModelFiles::readSendump(from / "sendump"));
    std::ofstream(folder / "voice.json") << VoiceProfile::recordText(record);
}

// Cuts a file to the first half of its bytes, as a power cut half way
// through writing it leaves it.
inline void cutInHalf(const std::filesystem::path& file) {
    std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
}

// Fills a file with bytes that mean nothing, keeping its size.
inline void garble(const std::filesystem::path& file) {
    const auto size = std::filesystem::file_size(file);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace orvana::testing
