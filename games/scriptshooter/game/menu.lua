-- Screens of NOVA RAID: title menu, replay menu, a game from start to game over.

DEFAULT_HISCORE = 5000
HISCORE = DEFAULT_HISCORE
BEST_FILE = "hiscore.txt" -- in the game's folder, the working folder of the program
MAX_REPLAYS = 10
STAGE_SCRIPT = "stage1.lua"
GAME_SCRIPT = "game.lua"

-- The kept best score. The file may hold anything, so only a plain number of at most seven
-- digits (what the screens show) counts, and never below the default.
function LoadBest()
  local f = io.open(BEST_FILE, "r")
  if not f then return end
  local text = f:read(16)
  f:close()
  local digits = text and string.match(text, "^(%d%d?%d?%d?%d?%d?%d?)\r?\n?$")
  if digits and tonumber(digits) > HISCORE then HISCORE = tonumber(digits) end
end

-- Written beside the file and renamed over it, so that a cut write never leaves a broken score.
function SaveBest(score)
  local temporary = BEST_FILE .. ".tmp"
  os.remove(temporary)
  local f = io.open(temporary, "w")
  local ok = f and f:write(string.format("%d\n", score))
  ok = f and f:close() and ok
  if ok and os.rename(temporary, BEST_FILE) then return end
  os.remove(temporary)
  io.stderr:write("NOVA RAID: the best score cannot be kept in " .. BEST_FILE .. "\n")
end

-- Replays are files named rep<number>_stage1.lua; the next game gets the next number. Nothing
-- else in the replay folder is listed, folders of such a name neither.
function IsFolder(path)
  local f = io.open(path .. "/.", "r")
  if f then f:close() end
  return f ~= nil
end

function ReplayNames()
  local names = {}
  local n = GetReplayFiles()
  for i = 0, n - 1 do
    local name = GetReplayFile(i)
    if name and string.find(name, "^rep%d+_[%w_]+%.lua$") and not IsFolder(GetReplayPath(name)) then
      names[#names + 1] = name
    end
  end
  return names
end

function ReplayLabel(name)
  return "GAME " .. string.match(name, "^rep(%d+)_")
end

function NextReplayPrefix()
  local names = ReplayNames()
  local top = 0
  for i = 1, #names do
    local num = tonumber(string.match(names[i], "^rep(%d+)_"))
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

-- Answers the chosen replay's name, or nil to go back; the cursor starts on entry sel.
function ReplayMenu(sel)
  ClearInstance()
  ClearEvent()
  StartStars()
  local all = ReplayNames()
  local names = {}
  for i = #all, 1, -1 do
    if #names < MAX_REPLAYS then names[#names + 1] = all[i] end
  end
  StartFade("in", 16)
  sel = sel or 1
  if sel > #names then sel = 1 end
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
      return names[sel], sel
    end
  end
end

-- A replay that cannot be played: its message is on standard error; the screen says so until A
-- or START, or for four seconds.
function ReplayFailed(name)
  ClearInstance()
  ClearEvent()
  StartStars()
  local function draw()
    CenterText(90, "THIS REPLAY CANNOT BE PLAYED")
    CenterText(114, ReplayLabel(name))
    CenterText(222, "A BACK")
  end
  StartFade("in", 16)
  ResetPad()
  local t = 0
  while t < 240 do
    Update()
    draw()
    StepPalette()
    Present()
    t = t + 1
    if ReadMenuPad().ok then break end
  end
  FadeOutScreen(draw)
end

-- START holds the game: the last picture stays, with PAUSED over it, until START comes again.
-- Nothing steps meanwhile, so a recorded game and its replay still agree frame by frame.
function Pause()
  CenterText(120, "PAUSED")
  repeat
    Present()
    JoystickUpdate()
  until Pressed("start", IsStart())
end

-- One game, played or replayed, until the last ship is lost. Answers false when the replay
-- cannot be played.
function PlayGame(replay)
  ClearInstance()
  ClearEvent()
  VAR_replay = false
  VAR_life = 3
  VAR_score = 0
  G = {level = 0}
  if replay then
    local failed = RunCaught(RunReplay, replay)
    -- A file that ran but set nothing is not a replay either: it would start a game unseen.
    if failed or not VAR_replay then
      io.stderr:write("NOVA RAID: " .. (failed or (replay .. " is not a replay of this game")) .. "\n")
      ClearEvent()
      return false
    end
  else
    Need(STAGE_SCRIPT)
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
  StartMusic()
  StartFade("in", 16)
  ResetPad()
  while not G.over do
    Update()
    DrawHud()
    StepPalette()
    Present()
    if replay then
      if IsStart() == 1 then break end
    elseif Pressed("start", IsStart()) then
      Pause()
    end
  end
  FadeMusic(1500)
  if not replay then
    if G.score > HISCORE then
      HISCORE = G.score
      SaveBest(HISCORE)
    end
    SaveReplayFile(NextReplayPrefix(), GAME_SCRIPT, STAGE_SCRIPT, G.start_life, G.start_score)
  end
  GameOver(replay)
  return true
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
      -- Back to the list after a replay that cannot be played, on the same entry.
      local name, sel = ReplayMenu()
      while name and not PlayGame(name) do
        ReplayFailed(name)
        name, sel = ReplayMenu(sel)
      end
    else
      return
    end
  end
end
