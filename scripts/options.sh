# Sourced by the scripts here: the usage error every one of them gives.
# unknown_option OPTION: names the option and the script's --help, exits 2.
unknown_option() {
  local script
  script=$(basename "$0")
  echo "$script: unknown option '$1'" >&2
  echo "Try 'scripts/$script --help' for more information." >&2
  exit 2
}

# only_help_option ARGUMENTS...: for scripts whose one option is --help,
# answered by the script's own usage function.
only_help_option() {
  for arg in "$@"; do
    case "$arg" in
      --help) usage; exit 0 ;;
      *) unknown_option "$arg" ;;
    esac
  done
}
