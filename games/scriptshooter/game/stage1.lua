-- The attack waves of the stage, queued as timed events; the stage repeats, harder each time.

-- Enemies that wander off the screen are removed by their own updaters.
function OffScreen(me, margin)
  local x, y = GetX(me), GetY(me)
  return x < -margin or x > 320 + margin or y < -margin - 20 or y > 240 + margin
end

function wave_drones_left()
  for i = 0, 4 do
    AddEnemy0Event(i * 14, OBJ.drone, "drone_upd", 30 + i * 22, -12, ToFIXED(1, 30), 45, 0, -1)
  end
end

function wave_drones_right()
  for i = 0, 4 do
    AddEnemy0Event(i * 14, OBJ.drone, "drone_upd", 290 - i * 22, -12, ToFIXED(1, 30), 15, 0, -1)
  end
end

function wave_drones_vee()
  for i = 0, 3 do
    AddEnemy0Event(i * 10, OBJ.drone, "drone_upd", 160 - 20 - i * 26, -12, ToFIXED(1, 50), 45, 0, -1)
    AddEnemy0Event(i * 10, OBJ.drone, "drone_upd", 160 + 20 + i * 26, -12, ToFIXED(1, 50), 15, 0, -1)
  end
end

function wave_spinners()
  AddEnemy0Event(0, OBJ.spinner, "spinner_upd", -14, 40, ToFIXED(1, 60), 10, 0, -1)
  AddEnemy0Event(30, OBJ.spinner, "spinner_upd", -14, 70, ToFIXED(1, 60), 10, 0, -1)
  AddEnemy0Event(60, OBJ.spinner, "spinner_upd", -14, 100, ToFIXED(1, 60), 10, 0, -1)
end

function wave_gunship()
  Banner("WARNING")
  AddEnemy1Event(60, OBJ.gunship, "gunship_upd", 160, -20, ToFIXED(1, 0), 30, 0, -1)
end

function QueueWaves()
  local gap = 170 - G.level * 20
  local t = 90
  local order = {"wave_drones_left", "wave_drones_right", "wave_spinners", "wave_drones_vee",
                 "wave_drones_left", "wave_spinners", "wave_drones_right", "wave_gunship"}
  for i = 1, #order do
    AddTimeEvent(t, order[i])
    t = t + gap
    if order[i] == "wave_gunship" then t = t + 700 end
  end
  AddTimeEvent(t, "stage_loop")
end

function stage_loop()
  if G.level < 4 then G.level = G.level + 1 end
  Banner(string.format("WAVE %d", G.level + 1))
  QueueWaves()
end

QueueWaves()
