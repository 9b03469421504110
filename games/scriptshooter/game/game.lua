-- The game rules of NOVA RAID: the ship, the enemies and their bullet patterns, collisions,
-- score and lives. This file only defines functions, so a replay may run it again.
--
-- Every time the engine hands an instance to a script it is a new reference, so instances are
-- never table keys or compared with ==: what a script needs to know about one lives in its own
-- fields (state holds the enemy kind, 0 once it is gone).

KIND_DRONE = 1
KIND_SPINNER = 2
KIND_GUNSHIP = 3
SCORE_OF = {100, 250, 2000}

-- The key byte of this frame: recorded while playing, read back from the queue in a replay.
function FrameKey()
  if VAR_replay then
    return GetRkey()
  end
  local k = GetKey()
  if k ~= G.lastkey then
    SaveReplay(GetTime(), k)
    G.lastkey = k
  end
  return k
end

-- Direction code of a key byte: dx, dy.
KEY_DX = {1, 1, 0, -1, -1, -1, 0, 1}
KEY_DY = {0, 1, 1, 1, 0, -1, -1, -1}

function SpawnPlayer()
  G.player = AddLayer2(OBJ.ship, "p_upd", 160, 200, 0, 90, 0, -1)
  G.alive = true
  G.inv = 120
end

function p_upd(me)
  local k = FrameKey()
  local code = k / 4
  local dx, dy = 0, 0
  if code >= 1 and code <= 8 then
    dx = KEY_DX[code]
    dy = KEY_DY[code]
  end
  local x = GetX(me) + dx * 3
  local y = GetY(me) + dy * 3
  if x < 12 then x = 12 end
  if x > 308 then x = 308 end
  if y < 24 then y = 24 end
  if y > 224 then y = 224 end
  SetX(me, x)
  SetY(me, y)
  if dx < 0 then me.anim = 1 elseif dx > 0 then me.anim = 2 else me.anim = 0 end

  -- A fires twin shots; X sets off a bomb.
  if Mod(k / 2, 2) == 1 then
    if G.cool <= 0 then
      AddPBullet(OBJ.pshot, nil, x - 6, y - 8, ToFIXED(8, 0), 90, 0, -1)
      AddPBullet(OBJ.pshot, nil, x + 6, y - 8, ToFIXED(8, 0), 90, 0, -1)
      Sfx(SND.shot)
      G.cool = 5
    end
  end
  G.cool = G.cool - 1
  if Mod(k, 2) == 1 and not G.xheld and G.bombs > 0 then
    G.bombs = G.bombs - 1
    Bomb()
  end
  G.xheld = Mod(k, 2) == 1

  if G.inv > 0 then
    G.inv = G.inv - 1
    if Mod(G.inv, 8) < 4 then me.hit = 14 end
  else
    CheckEBullet(me, "p_hit")
    if G.alive then CheckEnemy(me, "p_crash") end
  end
end

function p_hit(bullet)
  KillPlayer()
end

function p_crash(enemy)
  if G.alive then
    Hurt(enemy, 10)
    KillPlayer()
  end
end

function KillPlayer()
  if not G.alive then return end
  G.alive = false
  Boom(GetX(G.player), GetY(G.player), true)
  Dispose(G.player)
  G.lives = G.lives - 1
  if G.lives > 0 then
    AddTimeEvent(90, "respawn")
  else
    AddTimeEvent(150, "game_over")
  end
end

function respawn()
  SpawnPlayer()
end

function game_over()
  G.over = true
end

-- The bomb: a white flash and heavy damage to everything on screen.
function Bomb()
  SetPalette(255, 255, 255)
  AdjustPalette()
  StartFade("white", 12)
  Sfx(SND.bigboom)
  SetDamage(0, 0, 320, 240)
end

function damage(enemy)
  Hurt(enemy, 12)
end

function Boom(x, y, big)
  if big then
    AddLayer3(OBJ.boom, nil, x, y, 0, 0, 0, 16)
    Sfx(SND.bigboom)
  else
    AddLayer3(OBJ.spark, nil, x, y, 0, 0, 0, 12)
    Sfx(SND.boom)
  end
end

-- Damage to an enemy; at zero hit points it explodes and scores.
function Hurt(enemy, n)
  if enemy.hp <= 0 or enemy.state == 0 then return end
  enemy.hp = enemy.hp - n
  enemy.hit = COL_WHITE
  if enemy.hp <= 0 then
    local kind = enemy.state
    G.score = G.score + SCORE_OF[kind]
    local x, y = GetX(enemy), GetY(enemy)
    Boom(x, y, kind == KIND_GUNSHIP)
    if kind == KIND_GUNSHIP then
      Boom(x - 14, y + 6, false)
      Boom(x + 14, y - 4, false)
    end
    Dispose(enemy)
  else
    Sfx(SND.hit)
  end
end

-- A player shot meets an enemy.
function e_col(enemy, bullet)
  if bullet.state ~= 0 then return end
  bullet.state = 1
  Dispose(bullet)
  Hurt(enemy, 1)
end

function enemy_gone(me)
  me.state = 0
end

-- Aim at the player, or straight down while the ship is away.
function AimAt(me)
  if G.alive then return GetDir(me, G.player) end
  return 30
end

function Fire(obj, me, dir, speed)
  AddEBullet(obj, nil, GetX(me), GetY(me), speed, dir, 0, -1)
end

-- Drone: zigzags down and sends aimed shots.
function drone_upd(me)
  if me.age == 0 then
    me.state = KIND_DRONE
    SetDisposer(me, "enemy_gone")
    AddInstanceEvent(40 + GetRand(0, 40), "drone_fire", me)
  end
  if Mod(me.age, 48) == 24 then
    if me.dir < 30 then me.dir = 45 else me.dir = 15 end
  end
  if me.age > 30 and OffScreen(me, 24) then Dispose(me) end
end

function drone_fire(me)
  if me.state ~= KIND_DRONE or me.hp <= 0 then return end
  if GetY(me) < 200 then
    Fire(OBJ.ball, me, AimAt(me), ToFIXED(2, 20) + G.level * ToFIXED(0, 30))
  end
  AddInstanceEvent(90 - G.level * 10, "drone_fire", me)
end

-- Spinner: sweeps in on a curve and opens rings of needles.
function spinner_upd(me)
  if me.age == 0 then
    me.state = KIND_SPINNER
    SetDisposer(me, "enemy_gone")
    AddInstanceEvent(50, "spinner_ring", me)
  end
  if Mod(me.age, 3) == 0 then
    if me.hp > 3 then
      me.dir = Mod(me.dir + 1, 120)
    else
      me.dir = Mod(me.dir + 119, 120)
    end
  end
  if me.age > 120 and OffScreen(me, 30) then Dispose(me) end
end

function spinner_ring(me)
  if me.state ~= KIND_SPINNER or me.hp <= 0 then return end
  local turn = GetRand(0, 15)
  local n = 8 + G.level * 2
  for i = 0, n - 1 do
    Fire(OBJ.needle, me, turn + i * 120 / n, ToFIXED(1, 60))
  end
  AddInstanceEvent(80, "spinner_ring", me)
end

-- Gunship: descends, then strafes and alternates fans with a turning spiral.
function gunship_upd(me)
  if me.age == 0 then
    me.state = KIND_GUNSHIP
    SetDisposer(me, "enemy_gone")
    AddInstanceEvent(70, "gunship_fan", me)
  end
  if me.age == 60 then
    me.dir = 0
    me.vel = ToFIXED(0, 70)
  end
  if me.age > 60 then
    local x = GetX(me)
    if x > 270 then me.dir = 60 end
    if x < 50 then me.dir = 0 end
  end
  if me.age == 1400 then
    me.dir = 90
    me.vel = ToFIXED(1, 0)
  end
  if me.age > 1400 and OffScreen(me, 30) then Dispose(me) end
end

function gunship_fan(me)
  if me.state ~= KIND_GUNSHIP or me.hp <= 0 then return end
  local aim = AimAt(me)
  for i = -2, 2 do
    Fire(OBJ.ball, me, Mod(aim + i * 6 + 120, 120), ToFIXED(2, 0))
  end
  G.spiral = 0
  AddInstanceEvent(40, "gunship_spiral", me)
end

function gunship_spiral(me)
  if me.state ~= KIND_GUNSHIP or me.hp <= 0 then return end
  Fire(OBJ.needle, me, Mod(G.spiral * 11, 120), ToFIXED(1, 80))
  Fire(OBJ.needle, me, Mod(G.spiral * 11 + 60, 120), ToFIXED(1, 80))
  G.spiral = G.spiral + 1
  if G.spiral < 18 then
    AddInstanceEvent(3, "gunship_spiral", me)
  else
    AddInstanceEvent(60, "gunship_fan", me)
  end
end

-- Heads-up display: score, best score, ships and bombs.
function DrawHud()
  Text(4, 3, string.format("SCORE %07d", G.score))
  -- The best score so far: this game's own once it beats the kept one.
  local best = HISCORE
  if G.score > best then best = G.score end
  Text(186, 3, string.format("HI %07d", best))
  -- Ships in reserve: an icon and the count.
  if G.lives > 1 then
    Draw(SPR.ship, 262, 211, 0)
    Text(288, 222, string.format("x%d", G.lives - 1))
  end
  Text(4, 222, string.format("BOMB %d", G.bombs))
  if G.banner > 0 then
    G.banner = G.banner - 1
    CenterText(100, G.banner_text)
  end
end

function Banner(text)
  G.banner = 120
  G.banner_text = text
end
