#include "editor/sound_output.h"

namespace orvana::player {

std::unique_ptr<SoundOutput> SoundOutput::make(QObject*) { return nullptr; }

}  // namespace orvana::player
