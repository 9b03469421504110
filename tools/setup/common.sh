# Shared by the set-up scripts (sourced, not run).

setup_script="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/setup.sh"

# Runs a command as root: directly when we are root, otherwise through sudo. apt must never ask
# questions, and sudo resets the environment, so the setting goes in through env. Where sudo
# cannot ask for a password (no terminal: a script, ssh without a tty), say what to do instead
# of letting it fail with its own message.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    env DEBIAN_FRONTEND=noninteractive "$@"
    return
  fi
  if ! command -v sudo >/dev/null 2>&1; then
    echo "setup: installing needs root and there is no sudo: run '$setup_script' once as root, then run this command again" >&2
    exit 1
  fi
  if ! sudo -n true 2>/dev/null && ! { : </dev/tty; } 2>/dev/null; then
    echo "setup: installing needs root and sudo cannot ask for a password without a terminal: run 'sudo $setup_script' once in a terminal (or as root), then run this command again" >&2
    exit 1
  fi
  sudo env DEBIAN_FRONTEND=noninteractive "$@"
}

apt_update() {
  as_root apt-get -o DPkg::Lock::Timeout=600 update -qq
}
