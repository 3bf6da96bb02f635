# crossplatform.mk: included by every generated makefile before the
# compiler's .cf file. It detects host and target, and defines the text,
# path, list and shell functions the generated rules call.
# Written for GNU make 4.3 and a POSIX shell. Variables that depend on values
# of the .cf file (which is included later) are deferred (=).

ifndef CROSSPLATFORM_MK_INCLUDED
CROSSPLATFORM_MK_INCLUDED := defined

# HOST DETECTION

ifeq ($(OS),Windows_NT)
HOST_PLATFORM := win32
WINDOWS_HOST := defined
HOST_ARCH := $(if $(PROCESSOR_ARCHITEW6432),$(PROCESSOR_ARCHITEW6432),$(PROCESSOR_ARCHITECTURE))
else
# make names the system it was built for; uname runs only for a make that does not
_UNAME := $(if $(MAKE_HOST),$(if $(findstring darwin,$(MAKE_HOST)),Darwin,$(if $(findstring freebsd,$(MAKE_HOST)),FreeBSD,$(MAKE_HOST))),$(shell uname -s 2>/dev/null))
ifeq ($(_UNAME),Darwin)
HOST_PLATFORM := apple
OSX_HOST := defined
else ifeq ($(_UNAME),FreeBSD)
HOST_PLATFORM := linux
BSD_HOST := defined
LINUX_HOST := defined
else
HOST_PLATFORM := linux
LINUX_HOST := defined
endif
# Asked for once, when first used: a build that needs no answer starts no program.
HOST_ARCH = $(eval HOST_ARCH := $(call _as_text,$(shell uname -p 2>/dev/null)))$(HOST_ARCH)
endif

# TARGET DETECTION

ifndef TARGET_PLATFORM
ifdef PLATFORM
TARGET_PLATFORM := $(PLATFORM)
else
TARGET_PLATFORM := $(HOST_PLATFORM)
ifdef BSD_HOST
BSD_TARGET := defined
endif
endif
endif
ifndef PLATFORM
PLATFORM := $(TARGET_PLATFORM)
endif

ifeq ($(TARGET_PLATFORM),win32)
WINDOWS_TARGET := defined
else ifeq ($(TARGET_PLATFORM),apple)
OSX_TARGET := defined
else
LINUX_TARGET := defined
endif

ifneq ($(TARGET_PLATFORM),$(HOST_PLATFORM))
CROSS_TARGET := defined
endif

# TARGET TYPE
# A makefile whose target type depends on the platform sets TARGET_TYPE after
# this file (the platform variables above decide it) and then runs
# $(eval $(TARGET_TYPE_VARIABLES)); a plain TARGET_TYPE set before the
# include is handled here at once.

define TARGET_TYPE_VARIABLES
undefine STATIC_LIBRARY_TARGET
undefine SHARED_LIBRARY_TARGET
undefine EXECUTABLE_TARGET
ifeq ($$(TARGET_TYPE),staticlib)
STATIC_LIBRARY_TARGET := defined
else ifeq ($$(TARGET_TYPE),sharedlib)
SHARED_LIBRARY_TARGET := defined
else ifeq ($$(TARGET_TYPE),executable)
EXECUTABLE_TARGET := defined
endif
endef
ifdef TARGET_TYPE
$(eval $(TARGET_TYPE_VARIABLES))
endif

# ARCHITECTURE

ifneq ($(filter i586-mingw32msvc- i686-w64-mingw32-,$(GCC_PREFIX)),)
export ARCH := x32
endif
ifdef ARCH
ifneq ($(filter 32 x86 i386 i686,$(ARCH)),)
override ARCH := x32
endif
ifneq ($(filter 64 amd64 x86_64,$(ARCH)),)
override ARCH := x64
endif
endif
ifdef WINDOWS_HOST
ifdef WINDOWS_TARGET
ifndef ARCH
ifeq ($(ProgramFiles(x86)),)
ARCH := x32
endif
endif
endif
endif
ifeq ($(ARCH),x32)
ARCH_FLAGS := -m32
TARGET_ARCH := i386$(if $(LINUX_TARGET),-linux-gnu,)
else ifeq ($(ARCH),x64)
ARCH_FLAGS := -m64
TARGET_ARCH := x86_64$(if $(LINUX_TARGET),-linux-gnu,)
endif
ARCH_SUFFIX := $(if $(ARCH),.$(ARCH),)

# DEFAULT FOLDER NAME PIECES

DEBUG_SUFFIX := $(if $(DEBUG),.debug,)
COMPILER_SUFFIX = $(if $(filter-out default,$(COMPILER)),.$(COMPILER),)$(ARCH_SUFFIX)

# STRING TOOLS

empty :=
# the byte 0x7F (DEL), written as it is, so that no shell is started for it
esc := 
space := $(empty) $(empty)
comma := ,
equals := =
lparen := (
rparen := )
quote := "
squote := '
slash := /
backslash := \$(empty)
hash := \#
define newline


endef

# a program's answer as the text of an assignment made with $(eval ...),
# which would otherwise read its '$' as references and its '#' as a comment
_as_text = $(subst $(hash),\$(hash),$(subst $$,$$$$,$(1)))
# spaces -> backslash-space
escspace = $(subst $(space),\$(space),$(1))
# spaces and backslash-spaces -> esc (one word per name)
hidspace = $(subst $(space),$(esc),$(subst \$(space),$(esc),$(1)))
# backslash-spaces -> esc, other spaces still separate the names of a list
hs_hide_escaped = $(subst \$(space),$(esc),$(1))
# esc -> backslash-space (Vx source lists carry their spaces as esc)
shwspace = $(subst $(esc),\$(space),$(1))
# backslash-spaces -> spaces, backslash-hashes -> hashes (a recipe line
# keeps the backslash that protects a '#' in the rule above it)
unescp_all = $(subst \$(hash),$(hash),$(subst \$(space),$(space),$(1)))

hs_hide = $(call hidspace,$(1))
hs_unhide = $(subst $(esc),$(space),$(1))
hs_escape = $(subst $(esc),\$(space),$(1))
# applies function $(1) to every name of the list $(2) and shows the spaces again
hs_process = $(call shwspace,$(call $(1),$(call hidspace,$(2))))
# one shell word: spaces shown, single quotes for the shell
shell_word = '$(subst $(squote),$(squote)\$(squote)$(squote),$(1))'
# a relative name that starts with '-' or '@' gets "./": no tool takes it
# for an option or (gcc, ar, ld) for a file of options
_no_option = $(if $(filter -% @%,$(call hidspace,$(1))),./$(1),$(1))
# the whole list as one shell word
hs_quote_all = $(call shell_word,$(call unescp_all,$(1)))
# every name of the list as its own shell word
hs_quote_each = $(foreach w,$(call hs_hide_escaped,$(1)),$(call shell_word,$(call _no_option,$(call hs_unhide,$(w)))))

fp_unquote = $(subst $(quote),,$(1))
fp_opt_quotes = $(if $(findstring $(space),$(1)),$(quote)$(1)$(quote),$(1))
fp_no_parent_dir = $(subst ../,,$(subst ..\,,$(1)))

hs_ls = $(call hidspace,$(notdir $(wildcard $(call escspace,$(1))/*)))
hs_ls_dir = $(foreach d,$(call hs_ls,$(1)),$(if $(wildcard $(call escspace,$(1))/$(call hs_escape,$(d))/.),$(d),))
hs_ls_file = $(filter-out $(call hs_ls_dir,$(1)),$(call hs_ls,$(1)))
# $(call hs_crossloop,LIST,FUNCTION): FUNCTION applied to each name, one per recipe line
hs_crossloop = $(foreach i,$(call hs_hide_escaped,$(1)),$(call $(2),$(call hs_unhide,$(i)))$(newline))

# PATHS
# Arguments of quote_path and quote_text are make text (backslash-space for
# a space) or automatic variables; the result is one shell word. quote_path
# is for file names the tools are given, quote_text for other words.

psep := /
sys_path = $(1)
quote_text = $(call shell_word,$(call unescp_all,$(1)))
quote_path = $(call shell_word,$(call _no_option,$(call unescp_all,$(1))))
sys_path_list = $(foreach p,$(call hs_hide_escaped,$(1)),$(call shell_word,$(call _no_option,$(call hs_unhide,$(p)))))

# DEFAULT PREFIXES AND EXTENSIONS (the .cf file overrides them)

VX := .vx
S := .sym
I := .imp
B := .bowl
C := .c
ifndef O
O := .o
endif
A := .a
E := $(if $(WINDOWS_TARGET),.exe,)
SO := $(if $(WINDOWS_TARGET),.dll,$(if $(OSX_TARGET),.dylib,.so))
LP = $(if $(WINDOWS_TARGET),$(if $(STATIC_LIBRARY_TARGET),lib,),lib)
HOST_E := $(if $(WINDOWS_HOST),.exe,)
HOST_SO := $(if $(WINDOWS_HOST),.dll,$(if $(OSX_HOST),.dylib,.so))
HOST_LP = $(if $(WINDOWS_HOST),$(if $(STATIC_LIBRARY_TARGET),lib,),lib)
VER = $(if $(LINUX_TARGET),$(if $(LINUX_HOST),$(if $(VERSION),.$(VERSION),),),)

# TOOL PREFIXES

CCACHE_COMPILE := $(if $(CCACHE),ccache$(space),)
DISTCC_COMPILE := $(if $(DISTCC),distcc$(space),)
_CPP = $(if $(findstring $(space),$(CPP)),$(quote)$(CPP)$(quote),$(CPP))
_SYSROOT = $(if $(SYSROOT),$(space)--sysroot=$(SYSROOT),)
_MAKE = $(MAKE)

# SHELL COMMANDS
# Quiet unless V=1; D=1 keeps the error output of the commands.

_Q = $(if $(V),,@)
nullerror = $(if $(D),,2>/dev/null)
cd = cd
echo = printf '%s\n' $(call shell_word,$(1))
touch = $(_Q)touch $(call hs_quote_each,$(1))
cp = $(_Q)cp -f $(call hs_quote_each,$(1)) $(call quote_path,$(2))
cpr = $(_Q)cp -fR $(call hs_quote_each,$(1)) $(call quote_path,$(2))
rm = $(if $(strip $(1)),$(_Q)rm -f $(call hs_quote_each,$(1)) $(nullerror),)
mkdir = $(_Q)mkdir -p $(call hs_quote_each,$(1))
hs_unsafe_crossloop = $(foreach i,$(call hs_hide_escaped,$(1)),$(call $(2),$(call hs_unhide,$(i)))$(newline))

# Recursive deletion never removes the folder being built in, one of its
# ancestors, the home folder, the root or a folder that holds a file of the
# project's tree (the makefile lists their folders in PROJECT_DIRS), whatever
# the makefile names. A folder that is a symbolic link goes as a link, never
# what it points to: the name loses its trailing slashes, which would make
# rm follow the link.
# (compared with their spaces hidden, so that abspath sees one word each)
_abs_dir = $(call hidspace,$(patsubst %/,%,$(abspath $(call hidspace,$(1)))))
_cur_dir = $(call hidspace,$(abspath $(call hidspace,$(CURDIR))))
_home_dir = $(if $(HOME),$(call hidspace,$(abspath $(call hidspace,$(HOME)))),)
_tree_dirs = $(foreach d,$(call hs_hide_escaped,$(PROJECT_DIRS)),$(patsubst %/,%,$(abspath $(d))))
_unsafe_dir = $(or $(if $(call _abs_dir,$(1)),,root),$(filter $(call _abs_dir,$(1)),$(_home_dir) $(_cur_dir)),$(filter $(call _abs_dir,$(1))/%,$(_cur_dir)/))
_holds_project_files = $(filter $(call _abs_dir,$(1)) $(call _abs_dir,$(1))/%,$(_tree_dirs))
_refuse_dir = printf '%s\n' $(call shell_word,error: refusing to delete the folder $(call unescp_all,$(1)) (it is the project folder$(comma) one of its parents$(comma) the home folder or the root)) >&2; exit 1
_refuse_tree_dir = printf '%s\n' $(call shell_word,error: refusing to delete the folder $(call unescp_all,$(1)) (it holds files of the project)) >&2; exit 1
_no_slash = $(if $(filter %/,$(1)),$(call _no_slash,$(patsubst %/,%,$(1))),$(1))
rmr = $(if $(strip $(1)),$(if $(call _unsafe_dir,$(1)),@$(_refuse_dir),$(if $(call _holds_project_files,$(1)),@$(_refuse_tree_dir),$(_Q)rm -rf -- $(call hs_quote_each,$(call _no_slash,$(1))))),)
# rmdir removes a folder only when it is empty, and a link not at all:
# whatever a makefile names, nothing but an empty folder goes. With a second
# argument it says so when the folder stays.
_kept_dir = { [ ! -e $(1) ] || printf 'kept the folder %s: it is not empty, or a link\n' $(1); }
rmdir = $(if $(strip $(1)),$(_Q)rmdir -- $(call quote_path,$(call _no_slash,$(1))) 2>/dev/null || $(if $(2),$(call _kept_dir,$(call quote_path,$(call _no_slash,$(1)))),:),)
# rm_configs: the files the IDE writes into its configurations folder $(1)
# of the project, then the folder if that left it empty; nothing when the
# folder is a link.
rm_configs = $(_Q)if [ -d $(call quote_path,$(1)) ] && [ ! -L $(call quote_path,$(1)) ]; then rm -f -- $(call quote_path,$(1))/crossplatform.mk $(call quote_path,$(1))/*.cf; rmdir -- $(call quote_path,$(1)) 2>/dev/null || $(call _kept_dir,$(call quote_path,$(1))); fi

# addtolistfile: appends the names of the list $(1) to the list file $(2),
# one per line, escaped for gcc's @file syntax (backslash before blanks,
# quotes and backslashes). Nothing for an empty list.
_atfile_escape = $(subst $(esc),\$(space),$(subst $(quote),\$(quote),$(subst $(squote),\$(squote),$(subst \,\\,$(1)))))
addtolistfile = $(if $(strip $(1)),@printf '%s\n' $(foreach w,$(call hs_hide_escaped,$(1)),$(call shell_word,$(call _atfile_escape,$(call _no_option,$(w))))) >> $(call quote_path,$(2)),)

# HEADER LISTS
# The compiler writes each object's header list beside it (the object's
# name and .d). make reads them as one file, headers.mk in the objects
# folder, which the target's rule writes from them; a compile empties it, so
# that until the next link the lists are read one by one. Reading thousands
# of small files costs make more than the rest of a no-op build.

# the header lists of the objects of the list $(1)
depfiles = $(call shwspace,$(addsuffix .d,$(call hs_hide_escaped,$(1))))
# the words of one list, spaces hidden, without line continuations
_dep_words = $(filter-out \,$(call hs_hide_escaped,$(file <$(1))))
# an object's rule of its headers (its source is in its own rule already)
_dep_line = $(if $(word 3,$(1)),$(firstword $(1)) $(filter-out %:,$(wordlist 3,$(words $(1)),$(1)))$(newline),)
_dep_rules = $(foreach f,$(call hs_hide_escaped,$(1)),$(call _dep_line,$(call _dep_words,$(call hs_unhide,$(f)).d)))
# the rules, then every header once as a target of its own: a header that
# is gone then stops no build
_header_targets = $(sort $(filter-out %:,$(1)))
_header_lists = $(call shwspace,$(1)$(if $(call _header_targets,$(1)),$(call _header_targets,$(1)):$(newline),))
header_lists_file = $(call unescp_all,$(OBJ))headers.mk
# a recipe line: headers.mk written whole, then put in place
# (a dry run before the folder is made writes nothing, and a file not
# written leaves the lists to be read one by one)
write_header_lists = $(if $(wildcard $(or $(OBJ),./)),$(file >$(header_lists_file).part,$(call _header_lists,$(call _dep_rules,$(1)))))mv -f -- $(call quote_path,$(OBJ)headers.mk.part) $(call quote_path,$(OBJ)headers.mk) 2>/dev/null || :
# the lists read one by one
read_depfiles = $(foreach f,$(call hs_hide_escaped,$(1)),$(eval $(file <$(call hs_unhide,$(f)).d)))

# LISTS AND VERSIONS

numbers := 0 1 2 3 4 5 6 7 8 9
reverselist = $(if $(1),$(call reverselist,$(wordlist 2,$(words $(1)),$(1))) $(firstword $(1)),)
dirlistfromlocation = $(subst /, ,$(call hidspace,$(1)))
spacenumbers = $(strip $(subst 0, 0 ,$(subst 1, 1 ,$(subst 2, 2 ,$(subst 3, 3 ,$(subst 4, 4 ,$(subst 5, 5 ,$(subst 6, 6 ,$(subst 7, 7 ,$(subst 8, 8 ,$(subst 9, 9 ,$(1))))))))))))
hasnumbers = $(if $(filter $(numbers),$(call spacenumbers,$(1))),1,)
_nodigits = $(subst 0,,$(subst 1,,$(subst 2,,$(subst 3,,$(subst 4,,$(subst 5,,$(subst 6,,$(subst 7,,$(subst 8,,$(subst 9,,$(1)))))))))))
isanumber = $(if $(strip $(1)),$(if $(strip $(subst .,,$(call _nodigits,$(1)))),,1),)
# lv_ family: the version of one folder name ("vardo-1.2" -> 1.2)
lv_parts = $(subst -, ,$(subst _, ,$(1)))
lv_candidate = $(lastword $(call lv_parts,$(1)))
lv_version = $(if $(call isanumber,$(call lv_candidate,$(1))),$(if $(call hasnumbers,$(call lv_candidate,$(1))),$(call lv_candidate,$(1)),),)
lv_first = $(firstword $(foreach d,$(1),$(call lv_version,$(d))))
# the version found in a folder name of the path $(1), nearest folder first
locationversion = $(call lv_first,$(call reverselist,$(call dirlistfromlocation,$(1))))

ifndef REPOSITORY_VER
# A tag name is someone else's text: quotes and backslashes would end the C
# string it becomes (the flag itself is one shell word).
# Found once, when a compile first needs it: an up-to-date build runs no git.
_GIT_VER = $(subst $(quote),,$(subst $(backslash),,$(shell git rev-parse --is-inside-work-tree >/dev/null 2>&1 && git describe --tags --always --dirty=" (dirty)" 2>/dev/null)))
_REPOSITORY_VER = $(if $(_GIT_VER),$(_GIT_VER),$(if $(call locationversion,$(CURDIR)),$(call locationversion,$(CURDIR)),unknown))
REPOSITORY_VER = $(eval REPOSITORY_VER := $(call _as_text,$(_REPOSITORY_VER)))$(REPOSITORY_VER)
endif

# TARGET OPTIONS (deferred: the target type may be set after this file)

VXSLIBOPT = $(if $(STATIC_LIBRARY_TARGET),-staticlib,$(if $(SHARED_LIBRARY_TARGET),-dynamiclib,))
FVISIBILITY = $(if $(WINDOWS_TARGET),,-fvisibility=hidden)
FPIC = $(if $(WINDOWS_TARGET),,-fPIC)
EXECUTABLE = $(if $(WINDOWS_TARGET),$(if $(EXECUTABLE_TARGET),$(CONSOLE),),)
INSTALLNAME = $(if $(OSX_TARGET),$(if $(SHARED_LIBRARY_TARGET),-install_name $(call quote_text,$(LP)$(MODULE)$(SO)),),)
SHAREDLIB = $(if $(SHARED_LIBRARY_TARGET),$(if $(OSX_TARGET),-dynamiclib -single_module -multiply_defined suppress,-shared),)
LINKOPT =
STRIPOPT = $(if $(OSX_TARGET),$(if $(SHARED_LIBRARY_TARGET),-x,),$(if $(STATIC_LIBRARY_TARGET),--strip-unneeded,--strip-all))
HOST_SODESTDIR = $(if $(WINDOWS_HOST),bin/,lib/)
SODESTDIR = $(if $(WINDOWS_TARGET),bin/,lib/)

# LIBRARIES

_L = $(if $(filter $(1),$(EXCLUDED_LIBS)),,$(call quote_text,-l$(1)))

# The files of the project's own libraries a link reads, where they exist:
# each -l name of $(2) in the first folder of $(1) that holds lib<name>$(SO)
# or lib<name>$(A), and the objects and archives $(3) named directly. The
# lists carry their spaces as esc; the result is make text. A library found
# only on the compiler's own paths is not among them.
_existing = $(foreach f,$(1),$(if $(wildcard $(call shwspace,$(f))),$(call shwspace,$(f)),))
_lib_in = $(call _existing,$(patsubst %/,%,$(1))/lib$(2)$(SO) $(patsubst %/,%,$(1))/lib$(2)$(A))
_lib_in_dirs = $(if $(1),$(or $(call _lib_in,$(firstword $(1)),$(2)),$(call _lib_in_dirs,$(wordlist 2,$(words $(1)),$(1)),$(2))),)
link_files = $(strip $(foreach l,$(filter-out $(EXCLUDED_LIBS),$(2)),$(call _lib_in_dirs,$(1),$(l))) $(call _existing,$(3)))

# OPTIONAL FLAGS

ifdef DEBIAN_PACKAGE
CFLAGS += $(CPPFLAGS)
endif
ifdef DEBUG
CFLAGS += -D_DEBUG
endif
ifdef WINDOWS_TARGET
OPENSSL_CONF ?= .
OPENSSL_INCLUDE_DIR = $(call fp_unquote,$(dir $(OPENSSL_CONF)))include
OPENSSL_LIB_DIR = $(call fp_unquote,$(dir $(OPENSSL_CONF)))lib
OPENSSL_BIN_DIR = $(call fp_unquote,$(dir $(OPENSSL_CONF)))bin
endif

endif
