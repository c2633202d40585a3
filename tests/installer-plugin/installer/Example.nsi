; An ANSI installer that asks Tarnwick for the graphics programs of this machine and
; writes what it found to a report, one line per program:
;     <position>|<display name>|<plug-in folder>
; followed by "previous|<folder of an earlier installation, or nothing>".
;
; Options on the command line (besides /S for a silent run):
;     /MODE=multiple    every plug-in folder each program records (the default)
;     /MODE=single      one plug-in folder per program version
;     /MODE=single64    only the 64-bit Photoshop versions and PhotoLine 32
;     /REPORT=<file>    where the report goes (default: hosts.txt beside the installer)
;
; Build it with the folder holding the 32-bit Tarnwick.dll:
;     makensis -DTARNWICK_DIR=<folder> -DOUTFILE=<installer.exe> Example.nsi

Unicode false                               ; Tarnwick reads and writes 8-bit text on the stack
!addplugindir /x86-ansi "${TARNWICK_DIR}"
!include FileFunc.nsh
!include LogicLib.nsh

Name "Tarnwick example"
OutFile "${OUTFILE}"
RequestExecutionLevel user
SilentInstall silent

; The list of programs found lives inside the plug-in between calls:
; keep it loaded until the last call that reads the list.
SetPluginUnload alwaysoff

Var Mode
Var Report
Var File

Section
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/MODE=" $Mode
    ${If} ${Errors}
        StrCpy $Mode "multiple"
    ${EndIf}
    ClearErrors
    ${GetOptions} $0 "/REPORT=" $Report
    ${If} ${Errors}
        StrCpy $Report "$EXEDIR\hosts.txt"
    ${EndIf}

    ; Search: the populate calls take nothing from the stack and put nothing on it.
    ${If} $Mode == "single"
        Tarnwick::NSISPopulateDirectoriesSingle
    ${ElseIf} $Mode == "single64"
        Tarnwick::NSISPopulateDirectoriesSingle64
    ${Else}
        Tarnwick::NSISPopulateDirectoriesMultiple
    ${EndIf}

    FileOpen $File $Report w
    ; Walk the positions from 1 on: past the last program the name comes back empty.
    StrCpy $1 1
    ${Do}
        Push $1
        Tarnwick::NSISGetDisplayName
        Pop $2
        ${If} $2 == ""
            ${Break}
        ${EndIf}
        Push $1
        Tarnwick::NSISGetPluginFolder
        Pop $3
        FileWrite $File "$1|$2|$3$\r$\n"
        IntOp $1 $1 + 1
    ${Loop}

    ; Was this product installed before? The arguments are pushed in reverse:
    ; product name first, registry value name, then the key path with its root.
    Push "Tarnwick example"
    Push "InstallDir"
    Push "HKCU\Software\Tarnwick example"
    Tarnwick::NSISDetectPreviousInstall
    Pop $4
    FileWrite $File "previous|$4$\r$\n"
    FileClose $File
SectionEnd
