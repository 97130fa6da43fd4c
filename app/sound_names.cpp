/*
 * Gives the wave output a fixed identity, then a title looked up from the player's selected index.
 */
#include "app/sound_names.h"

#include "app/application.h"
#include "platform/wave/wave_output_names.h"

namespace pulsewell {

void NameTheSound() {
  platform::SetWaveOutputIdentity({"Pulsewell", "pulsewell", "pulsewell"});
  platform::SetWaveOutputTitle(ProgramPresets().Name(ProgramPlayer().SelectedIndex()));
}

}  // namespace pulsewell
