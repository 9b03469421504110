-- NOVA RAID: the game of this runtime. start.lua loads everything and runs the title menu until
-- the player quits; returning ends the program.

-- Runs a file through the runtime (run is RunScript or RunReplay) and answers the message it
-- failed with, nil when it ran: the runtime hands the message of a failed file to _ALERT, so it
-- is caught there for this one call.
function RunCaught(run, name)
  local failed
  local alert = _ALERT
  _ALERT = function(message) failed = failed or message end
  local ran, err = pcall(run, name)
  _ALERT = alert
  if not ran then error(err, 0) end
  return failed
end

-- A script of the game that cannot be run ends the program with its message: going on without
-- it would show a game without its rules, screens or waves.
function Need(name)
  local failed = RunCaught(RunScript, name)
  if failed then error(failed, 0) end
end

Need("lib.lua")
Need("game.lua")
Need("menu.lua")

LoadAssets()
LoadBest()
MainMenu()
ClearInstance()
ClearEvent()
FreeAssets()
