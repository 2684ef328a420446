"""Each game's own pictures and sounds, one module a game (see manifest.game_modules)."""
