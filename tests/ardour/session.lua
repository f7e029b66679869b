-- Drives headless Ardour (ardour7-lua) for the Ardour test. Prints "latency N" for the plug-in
-- it finds, and saves the session before it leaves.
--
--   create  DIR NAME lv2|vst3 ID   a new session with a stereo track and Pelmora on it
--   reopen  DIR NAME               load and save again: the plug-in stores its state anew
--   mix0    DIR NAME               reopen and set Mix to 0 through the host's control
--   automate DIR NAME SECONDS      reopen and automate Mix, the amounts and a bypass densely,
--                                  so that Ardour splits its cycles at the events

local mode, dir, name = arg[1], arg[2], arg[3]
local rate = 48000

AudioEngine:set_backend ("None (Dummy)", "", "")

local function fail (message)
	print ("FAILED: " .. message)
	os.exit (1)
end

local function plugin_on_track ()
	for route in Session:get_routes ():iter () do
		local proc = route:nth_plugin (0)
		if not proc:isnil () and proc:display_name () == "Pelmora" then
			return proc
		end
	end
	fail ("no Pelmora on any track")
end

-- The host's controls of the plug-in's parameters, by the parameter's name as the host shows it
-- (LV2 properties are named after their URI, VST3 parameters by their label).
local function controls (proc)
	local found = {}
	local a = proc:to_automatable ()
	for param in a:all_automatable_params ():iter () do
		local c = a:automation_control (param, false)
		if not c:isnil () then
			local key = c:name ():match (":(%w+)$") or c:name ()
			found[key] = c
		end
	end
	return found
end

local function control (found, lv2name, vst3name)
	local c = found[lv2name] or found[vst3name]
	if not c then fail ("no host control for " .. lv2name) end
	return c
end

if mode == "create" then
	local format = arg[4] == "vst3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
	if not create_session (dir, name, rate) then fail ("cannot create " .. dir) end
	local tracks = Session:new_audio_track (2, 2, nil, 1, "Track", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
	local proc = ARDOUR.LuaAPI.new_plugin (Session, arg[5], format, "")
	if proc:isnil () then fail ("Ardour found no plug-in " .. arg[5]) end
	if tracks:front ():add_processor_by_index (proc, 0, nil, true) ~= 0 then fail ("cannot add the plug-in") end
else
	if not load_session (dir, name) then fail ("cannot load " .. dir) end
end

local proc = plugin_on_track ()
local found = controls (proc)

if mode == "mix0" then
	control (found, "mix", "Mix"):set_value (0, PBD.GroupControlDisposition.NoGroup)
elseif mode == "automate" then
	local seconds = tonumber (arg[4])
	-- Event spacings that are no multiple of any block length, and values across each range.
	local lanes = {
		{ control (found, "mix", "Mix"), 0.0317 },
		{ control (found, "amt0", "FX 1 Amount"), 0.0129 },
		{ control (found, "amt1", "FX 2 Amount"), 0.0211 },
		{ control (found, "amt3", "FX 4 Amount"), 0.0073 },
		{ control (found, "byp2", "FX 3 Bypass"), 0.0953 },
	}
	-- Ardour samples automation at the start of each of its cycles, and the phase of its cycles
	-- against an export's first sample varies (768 or, now and then, 752 samples of pre-roll):
	-- between points that ramp, a plug-in would then get other values at other samples in each
	-- export, which nothing in it can undo. Points that hold until the next (Evoral's Discrete
	-- interpolation) give every sample the same value wherever the cycles fall.
	local holdUntilNextPoint = 0
	for k, lane in ipairs (lanes) do
		local c, step = lane[1], lane[2]
		local list = c:alist ()
		list:set_interpolation (holdUntilNextPoint)
		local lower, upper = c:lower (), c:upper ()
		local i = 0
		for t = 0, seconds, step do
			local v = (i * (k + 2)) % 7 / 6
			list:add (Temporal.timepos_t (math.floor (t * rate)), lower + v * (upper - lower), false, false)
			i = i + 1
		end
		c:set_automation_state (ARDOUR.AutoState.Play)
	end
end

-- Let the engine run a few cycles, so the plug-in has taken what the host sent it.
ARDOUR.LuaAPI.usleep (200000)

print ("latency " .. proc:signal_latency ())
Session:save_state ("", false, false, false, false, false)
close_session ()
