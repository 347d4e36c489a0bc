#pragma once
// What both backends do with a window: show the device screen's texture scaled to fit it.
struct SDL_Renderer;
struct SDL_Texture;

namespace engine::render {

void present_scaled(SDL_Renderer* sdl, SDL_Texture* screen, int w, int h);

}  // namespace engine::render
