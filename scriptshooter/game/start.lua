-- NOVA RAID: the game of this runtime. start.lua loads everything and runs the title menu until
-- the player quits; returning ends the program.
RunScript("lib.lua")
RunScript("game.lua")
RunScript("menu.lua")

LoadAssets()
MainMenu()
ClearInstance()
ClearEvent()
FreeAssets()
