RunScript('game.lua')
VAR_replay=true
VAR_life=3
rep(1,28)
rep(20,0)
