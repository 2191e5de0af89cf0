-- The session manager of the private PipeWire daemon links streams to the
-- default nodes and keeps the defaults; it looks for no real devices
-- (no ALSA, camera or Bluetooth monitors) and suspends nothing.
load_module("metadata")
default_access.enable()
device_defaults.enable()
stream_defaults.enable()
load_script("intended-roles.lua")
