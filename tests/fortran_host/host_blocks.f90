! The host's blocks and services, defined by a Fortran host under their exact C names.
module host_blocks
  use, intrinsic :: iso_c_binding
  implicit none
  integer(c_int64_t), bind(c, name="KEL_PLEX") :: plex(0:65535)
  integer(c_int64_t), bind(c, name="KEL_IPOFF1") :: ipoff1(0:2047)
  integer(c_int64_t), bind(c, name="KEL_IPOFF4") :: ipoff4(0:7)
  integer(c_int64_t), bind(c, name="KEL_NCOMP") :: ncomp(0:15)
  integer(c_int64_t), bind(c, name="KEL_GLOBAL") :: global(0:63)
  integer(c_int64_t), bind(c, name="KEL_RGLOB") :: rglob(0:15)
  character(kind=c_char), bind(c, name="KEL_ERROUT") :: errout(800)
  integer(c_int64_t), bind(c, name="KEL_ERRTWO") :: errtwo(0:31)
  integer(c_int64_t), bind(c, name="KEL_DBGOUT") :: dbgout(0:127)
  integer(c_int64_t), bind(c, name="WUXA_PPSCLR") :: ppsclr(0:127)
  integer(c_int64_t), bind(c, name="HOLVEN_MSDIEL") :: msdiel(0:7)
  integer(c_int64_t), bind(c, name="HOLVEN_FRENE") :: frene(0:7)

  integer :: gate_calls = 0, printed_lines = 0, gm05_calls = 0
  character(len=80) :: printed(30)

contains

  integer(c_int64_t) function kel_irrchk(ident, cls, num, glob10, glob7, c0, c1, c2) &
      bind(c, name="KEL_IRRCHK")
    integer(c_int64_t), intent(in) :: ident(2), cls, num, glob10, glob7, c0, c1, c2
    gate_calls = gate_calls + 1
    kel_irrchk = 1
  end function

  subroutine kel_errprt(nlines) bind(c, name="KEL_ERRPRT")
    integer(c_int64_t), intent(in) :: nlines
    integer :: line, col
    do line = 1, int(nlines)
      printed_lines = printed_lines + 1
      do col = 1, 80
        printed(printed_lines)(col:col) = errout((line - 1) * 80 + col)
      end do
      print '(a)', trim(printed(printed_lines))
    end do
  end subroutine

  subroutine qandu_gm05bb(mode, n, charge, three, one) bind(c, name="QANDU_GM05BB")
    integer(c_int64_t), intent(in) :: mode, n
    real(c_double), intent(in) :: charge(*), three(*), one(*)
    gm05_calls = gm05_calls + 1
  end subroutine

  ! Real values live in the integer store word for word.
  subroutine put(word, value)
    integer(c_int64_t), intent(in) :: word
    real(c_double), intent(in) :: value
    plex(word) = transfer(value, 0_c_int64_t)
  end subroutine

  real(c_double) function get(word)
    integer(c_int64_t), intent(in) :: word
    get = transfer(plex(word), 0.0_c_double)
  end function

end module host_blocks
