-- Shared helpers of NOVA RAID: assets, text, palette fades and the frame step.

-- Palette entries the scripts use by number.
COL_WHITE = 1
COL_RED = 2
COL_YELLOW = 3
COL_CYAN = 4

-- The music has a mixer channel of its own; the effects take the first free one.
MUSIC_CHANNEL = 7
MUSIC_VOLUME = 72
EFFECT_VOLUME = 96

CELL_W = 10 -- every glyph of the font is this wide
CELL_H = 15

-- Loads every sprite set, sound and object template once.
function LoadAssets()
  SPR = {
    ship = LoadSpriteSet("ship.spr"),
    enemy = LoadSpriteSet("enemy.spr"),
    shot = LoadSpriteSet("shot.spr"),
    boom = LoadSpriteSet("boom.spr"),
    back = LoadSpriteSet("back.spr"),
    font = LoadSpriteSet("font.spr"),
    title = LoadSpriteSet("title.spr"),
  }
  SND = {
    shot = LoadSound("shot.wav"),
    boom = LoadSound("boom.wav"),
    bigboom = LoadSound("bigboom.wav"),
    hit = LoadSound("hit.wav"),
    select = LoadSound("select.wav"),
    start = LoadSound("start.wav"),
    over = LoadSound("over.wav"),
    music = LoadSound("music.wav"),
  }
  SetVol(-1, EFFECT_VOLUME)
  OBJ = {}
  -- name, sprite set, hotspot x, y, collision size, hit points, animations {start, end, delay, loop}
  local defs = {
    {"ship", SPR.ship, 12, 12, 3, 1, {{0, 1, 2, true}, {2, 3, 2, true}, {4, 5, 2, true}}},
    {"drone", SPR.enemy, 11, 11, 9, 2, {{0, 3, 3, true}}},
    {"spinner", SPR.enemy, 13, 13, 10, 6, {{4, 7, 2, true}}},
    {"gunship", SPR.enemy, 22, 17, 17, 40, {{8, 9, 4, true}}},
    {"pshot", SPR.shot, 2, 6, 4, 1, {{0, 0, 0, false}}},
    {"ball", SPR.shot, 4, 4, 3, 1, {{1, 2, 4, true}}},
    {"needle", SPR.shot, 3, 3, 2, 1, {{3, 4, 3, true}}},
    {"boom", SPR.boom, 20, 20, 0, 0, {{0, 7, 1, false}}},
    {"spark", SPR.boom, 10, 10, 0, 0, {{8, 13, 1, false}}},
    {"star", SPR.back, 1, 1, 0, 0, {{0, 0, 0, false}, {1, 1, 0, false}, {2, 2, 0, false}}},
    {"planet", SPR.back, 32, 32, 0, 0, {{3, 3, 0, false}}},
  }
  for i = 1, #defs do
    local d = defs[i]
    local o = NewObject()
    o:SetSpriteSet(d[2])
    o.cx = d[3]
    o.cy = d[4]
    o.size = d[5]
    o.hp = d[6]
    o:SetAnimSize(#d[7])
    for a = 1, #d[7] do
      local r = d[7][a]
      o:SetAnim(a - 1, r[1], r[2], r[3], r[4])
    end
    OBJ[d[1]] = o
  end
end

function Sfx(sound)
  PlaySound(-1, sound, 0, -1)
end

-- The game's tune, looped until it is faded out.
function StartMusic()
  SetVol(MUSIC_CHANNEL, MUSIC_VOLUME)
  PlaySound(MUSIC_CHANNEL, SND.music, -1, -1)
end

function FadeMusic(ms)
  FOSound(MUSIC_CHANNEL, ms)
end

function TextWidth(text)
  return string.len(text) * CELL_W
end

function Text(x, y, text)
  DrawFont(SPR.font, x, y, text, -1)
end

function CenterText(y, text)
  DrawFont(SPR.font, 160 - TextWidth(text) / 2, y, text, -1)
end

-- Palette work of the current frame: fades run a few steps per frame and are then shown.
FADE = {mode = "none", left = 0}

function StartFade(mode, frames)
  FADE.mode = mode
  FADE.left = frames
end

function StepPalette()
  if FADE.left > 0 then
    FADE.left = FADE.left - 1
    if FADE.mode == "in" then
      FadeIn(16)
    elseif FADE.mode == "out" then
      FadeOutBlack(16)
    elseif FADE.mode == "white" then
      FadeIn(24)
    end
    AdjustPalette()
  end
end

-- Edge detection of the buttons the menus use.
PAD = {}
function Pressed(name, state)
  local was = PAD[name]
  PAD[name] = state
  return state == 1 and was ~= 1
end

-- Buttons already held when a screen opens do not count as presses on it.
function ResetPad()
  PAD = {}
  ReadMenuPad()
end

function ReadMenuPad()
  return {
    up = Pressed("up", IsU()),
    down = Pressed("down", IsD()),
    ok = Pressed("start", IsStart()) or Pressed("a", IsA()),
    back = Pressed("x", IsX()) or Pressed("y", IsY()),
  }
end

-- A slowly falling star field for every screen; it lives in the event queue.
function star_tick()
  local size = GetRand(0, 3)
  AddLayer0(OBJ.star, nil, GetRand(0, 320), -2, ToFIXED(1 + size, 0), 30, size, 260)
  AddTimeEvent(3, "star_tick")
end

function planet_tick()
  AddLayer0(OBJ.planet, nil, GetRand(40, 280), -40, ToFIXED(0, 40), 30, 0, 900)
  AddTimeEvent(1500, "planet_tick")
end

function StartStars()
  for i = 1, 70 do
    local size = GetRand(0, 3)
    AddLayer0(OBJ.star, nil, GetRand(0, 320), GetRand(0, 240), ToFIXED(1 + size, 0), 30, size, 240)
  end
  AddTimeEvent(0, "star_tick")
  AddTimeEvent(400, "planet_tick")
end

-- A screen's frames fade out to black.
function FadeOutScreen(draw)
  StartFade("out", 16)
  for i = 1, 16 do
    Update()
    if draw then draw() end
    StepPalette()
    Present()
  end
end

-- Everything LoadAssets made goes back before the program ends.
function FreeAssets()
  for name, o in pairs(OBJ) do o:Release() end
  for name, s in pairs(SPR) do s:Release() end
  for name, s in pairs(SND) do UnloadSound(s) end
  OBJ, SPR, SND = nil, nil, nil
end
