-- Run by the DAW's headless Lua session tool for lv2_ardour_check.py:
--
--   ardour7-lua lv2_ardour_export.lua SESSION_DIR PLUGIN_URI OUT_DIR PRESET_ID LATENCY [NAME=VALUE]...
--
-- A new session on the dummy audio backend, whose capture ports play sine
-- waves. Two mono tracks, both fed from system:capture_1 and monitoring
-- their input: "dry" to the master's left input, "wet" (the plug-in, with
-- the given parameters, by name) to its right. Two seconds of the master are
-- exported as OUT_DIR/kestrine.wav with the export preset PRESET_ID. Every
-- connection is made here (automatic connection is off), so nothing else
-- reaches the master. Any failure raises a Lua error.
--
-- Every reference to the session's objects lives inside export() and is
-- collected before close_session(): one still held then (an IO, say) is
-- released after the session is gone and its destructor writes into freed
-- memory (the tool aborts at exit with a corrupted heap).
local sdir, uri, outdir, preset, expected = arg[1], arg[2], arg[3], arg[4], tonumber(arg[5])
assert(sdir and uri and outdir and preset and expected,
       "usage: SESSION_DIR PLUGIN_URI OUT_DIR PRESET_ID LATENCY [NAME=VALUE]...")

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
assert(backend and not backend:isnil(), "no dummy audio backend")
backend:set_device_name("Sine Wave")
ARDOUR.config():set_output_auto_connect(0)
assert(create_session(sdir, "kestrine", 48000), "create_session failed")

local function export()
  local master = Session:master_out():input()
  local function track(name, masterChannel)
    local list = Session:new_audio_track(1, 1, nil, 1, name, ARDOUR.PresentationInfo.max_order,
                                         ARDOUR.TrackMode.Normal, false)
    assert(list:size() == 1, "new_audio_track failed")
    local t = list:front()
    t:input():disconnect_all(nil)
    assert(t:input():audio(0):connect("system:capture_1") == 0, "input connection failed")
    t:output():disconnect_all(nil)
    assert(t:output():audio(0):connect(master:audio(masterChannel):name()) == 0, "output connection failed")
    t:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
    return t
  end
  track("dry", 0)
  local wet = track("wet", 1)

  local p = ARDOUR.LuaAPI.new_plugin(Session, uri, ARDOUR.PluginType.LV2, "")
  assert(not p:isnil(), "plug-in not found: " .. uri)
  assert(wet:add_processor_by_index(p, 0, nil, true) == 0, "add_processor_by_index failed")

  -- Parameters by name (the host's label of each control port).
  local plug = p:to_insert():plugin(0)
  for i = 6, #arg do
    local name, value = string.match(arg[i], "^([^=]+)=(.+)$")
    assert(name and tonumber(value), "not NAME=VALUE: " .. arg[i])
    local found = false
    for n = 0, plug:parameter_count() - 1 do
      if plug:parameter_label(n) == name then
        assert(ARDOUR.LuaAPI.set_processor_param(p, n, tonumber(value)), "cannot set " .. name)
        local now = ARDOUR.LuaAPI.get_processor_param(p, n)
        assert(now == tonumber(value), name .. " reads back " .. tostring(now))
        found = true
      end
    end
    assert(found, "no parameter " .. name)
  end

  -- The plug-in reports its latency (LATENCY frames at these settings) from
  -- its next block on, and the host takes it up on a thread of its own; the
  -- export must not begin before the host compensates it. 60 s at most.
  -- Parameter 12 is the plug-in's latency output port.
  local function compensated()
    return ARDOUR.LuaAPI.get_processor_param(p, 12) == expected and Session:worst_route_latency() == expected
  end
  local waited = 0
  while not compensated() and waited < 60000 do
    ARDOUR.LuaAPI.usleep(10000)
    waited = waited + 10
  end
  assert(compensated(), "the plug-in reports " .. tostring(ARDOUR.LuaAPI.get_processor_param(p, 12)) ..
         " frames, the host compensates " .. tostring(Session:worst_route_latency()) .. ", expected " .. expected)

  local e = Session:simple_export()
  e:set_name("kestrine")
  e:set_folder(outdir)
  e:set_range(0, 2 * 48000)
  assert(e:set_preset(preset), "no export preset " .. preset)
  assert(e:check_outputs(), "nothing to export")
  assert(e:run_export(), "the export failed")
  print("exported")
end

export()
collectgarbage()
collectgarbage()
close_session()
