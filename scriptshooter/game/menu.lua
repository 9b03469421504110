-- Screens of NOVA RAID: title menu, replay menu, a game from start to game over.

HISCORE = 5000
MAX_REPLAYS = 10
STAGE_SCRIPT = "stage1.lua"
GAME_SCRIPT = "game.lua"

-- Replays are named rep<number>_stage1.lua; the next game gets the next number.
-- ReplayNames(true) lists only those, ReplayNames() every entry of the replay folder.
function ReplayNames(ours)
  local names = {}
  local n = GetReplayFiles()
  for i = 0, n - 1 do
    local name = GetReplayFile(i)
    if name and (not ours or string.find(name, "^rep%d+_")) then
      names[#names + 1] = name
    end
  end
  return names
end

function ReplayLabel(name)
  local num = string.match(name, "^rep(%d+)_")
  if num then return "GAME " .. num end
  return string.sub(name, 1, 20)
end

function NextReplayPrefix()
  local names = ReplayNames(true)
  local top = 0
  for i = 1, #names do
    local num = tonumber(string.sub(names[i], 4, string.find(names[i], "_") - 1))
    if num and num > top then top = num end
  end
  -- Keep the newest few: the listing is sorted, so the oldest come first.
  local extra = #names - (MAX_REPLAYS - 1)
  for i = 1, extra do
    Remove(GetReplayPath(names[i]))
  end
  return string.format("rep%04d", top + 1)
end

function TitleDraw(sel, t)
  Draw(SPR.title, 160 - 120, 40, 0)
  CenterText(92, "SCRIPTED SPACE COMBAT")
  local items = {"START GAME", "REPLAYS", "QUIT"}
  for i = 1, #items do
    local y = 130 + (i - 1) * 20
    CenterText(y, items[i])
    if i == sel and Mod(t / 8, 2) == 0 then
      Text(160 - TextWidth(items[i]) / 2 - 20, y, ">")
      Text(160 + TextWidth(items[i]) / 2 + 10, y, "<")
    end
  end
  CenterText(204, string.format("HI SCORE %07d", HISCORE))
  CenterText(222, "A FIRE  X BOMB")
end

-- Answers 1 start, 2 replays, 3 quit.
function TitleScreen()
  ClearInstance()
  ClearEvent()
  StartStars()
  SetPalette(0, 0, 0)
  AdjustPalette()
  StartFade("in", 16)
  local sel, t = 1, 0
  ResetPad()
  while true do
    Update()
    TitleDraw(sel, t)
    StepPalette()
    Present()
    t = t + 1
    local pad = ReadMenuPad()
    if pad.up and sel > 1 then sel = sel - 1 Sfx(SND.select) end
    if pad.down and sel < 3 then sel = sel + 1 Sfx(SND.select) end
    if pad.ok then
      Sfx(SND.select)
      local keep = sel
      FadeOutScreen(function() TitleDraw(keep, t) end)
      return sel
    end
  end
end

function ReplayDraw(names, sel)
  CenterText(20, "REPLAYS")
  if #names == 0 then
    CenterText(110, "NO REPLAYS YET")
  end
  for i = 1, #names do
    local y = 50 + (i - 1) * 16
    local label = ReplayLabel(names[i])
    if i == sel then
      Text(70, y, ">")
    end
    Text(90, y, label)
  end
  CenterText(222, "A PLAY  X BACK")
end

-- Answers the chosen replay's name, or nil to go back.
function ReplayMenu()
  ClearInstance()
  ClearEvent()
  StartStars()
  local all = ReplayNames()
  local names = {}
  for i = #all, 1, -1 do
    if #names < MAX_REPLAYS then names[#names + 1] = all[i] end
  end
  StartFade("in", 16)
  local sel = 1
  ResetPad()
  while true do
    Update()
    ReplayDraw(names, sel)
    StepPalette()
    Present()
    local pad = ReadMenuPad()
    if pad.up and sel > 1 then sel = sel - 1 Sfx(SND.select) end
    if pad.down and sel < #names then sel = sel + 1 Sfx(SND.select) end
    if pad.back then
      FadeOutScreen(function() ReplayDraw(names, sel) end)
      return nil
    end
    if pad.ok and #names > 0 then
      Sfx(SND.select)
      FadeOutScreen(function() ReplayDraw(names, sel) end)
      return names[sel]
    end
  end
end

-- One game, played or replayed, until the last ship is lost.
function PlayGame(replay)
  ClearInstance()
  ClearEvent()
  VAR_replay = false
  VAR_life = 3
  VAR_score = 0
  if replay then
    G = {level = 0}
    RunReplay(replay)
  else
    G = {level = 0}
    RunScript(STAGE_SCRIPT)
  end
  SetSeed(20261214)
  G.lives = VAR_life
  G.score = VAR_score
  G.start_life = VAR_life
  G.start_score = VAR_score
  G.bombs = 3
  G.cool = 0
  G.lastkey = 0
  G.over = false
  G.banner = 0
  StartStars()
  SpawnPlayer()
  Banner("GET READY")
  Sfx(SND.start)
  StartFade("in", 16)
  while not G.over do
    Update()
    DrawHud()
    StepPalette()
    Present()
    if replay and IsStart() == 1 then break end
  end
  if G.score > HISCORE then HISCORE = G.score end
  if not replay then
    SaveReplayFile(NextReplayPrefix(), GAME_SCRIPT, STAGE_SCRIPT, G.start_life, G.start_score)
  end
  GameOver(replay)
end

function GameOver(replay)
  Sfx(SND.over)
  G.banner = 0
  ResetPad()
  local t = 0
  local function draw()
    Draw(SPR.title, 160 - 106, 80, 1)
    CenterText(130, string.format("SCORE %07d", G.score))
    if replay then CenterText(150, "END OF REPLAY") end
  end
  while t < 240 do
    Update()
    DrawHud()
    draw()
    StepPalette()
    Present()
    t = t + 1
    local pad = ReadMenuPad()
    if t > 60 and pad.ok then break end
  end
  FadeOutScreen(draw)
end

function MainMenu()
  while true do
    local choice = TitleScreen()
    if choice == 1 then
      PlayGame(nil)
    elseif choice == 2 then
      local name = ReplayMenu()
      if name then PlayGame(name) end
    else
      return
    end
  end
end
