// What the SDL_mixer back end's music is doing, for tests and probes that watch the real audio.
#pragma once

// A track plays and is not fading out (a stopped track fades for a moment before it is silent).
// False without an open SDL_mixer back end.
bool sslMusicPlays();
